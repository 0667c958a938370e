// When a run that makes no progress counts as stalled: after
// stallIterations iterations without halving its distance to termination,
// and a start whose steps are all blocked only after a second such window
// (steps of 1e-5 cannot halve anything within one).
#include <gtest/gtest.h>

#include <vector>

#include "dorvqp/dorvqp.h"
#include "problem_builder.h"
#include "qp_model.h"
#include "run_control.h"
#include "scaling.h"
#include "termination.h"

namespace {

using dorvqptest::inf;
using dorvqptest::makeProblem;

// The iteration at which an iterate that never moves is called stalled.
int stalledAt(bool startBlocked) {
    // min x1 + x2 s.t. x1 + x2 >= 1, x >= 0, held at an infeasible point.
    const dorvqp::Problem p =
        makeProblem(2, {}, {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {2, 1, 1}}, {1, 1}, {1, 0, 0}, {inf, inf, inf});
    const dorvqp::QpData data = dorvqp::normalise(p);
    const dorvqp::QpModel model(data, dorvqp::noScaling(data));
    const dorvqp::Settings settings;
    const dorvqp::RunControl control(settings);
    dorvqp::Termination termination(model, settings);
    termination.start();
    dorvqp::Iterate it;
    it.x.assign(2, 0.0);
    it.y.assign(static_cast<std::size_t>(model.mEq()), 0.0);
    it.z.assign(static_cast<std::size_t>(model.mG()), 1.0);
    it.s.assign(static_cast<std::size_t>(model.mG()), 1.0);
    const dorvqp::Measures m = termination.measure(it);
    const std::vector<double> dx(2, 0.0);
    for (int iteration = 0; iteration < 10 * settings.stallIterations; ++iteration)
        if (const auto status = termination.assess(iteration, it, m, dx, control, startBlocked)) {
            EXPECT_EQ(*status, dorvqp::Status::numerical_error);
            return iteration;
        }
    return -1;
}

TEST(Stall, ABlockedStartGetsASecondWindow) {
    const int window = dorvqp::Settings{}.stallIterations;
    EXPECT_EQ(stalledAt(false), window);
    EXPECT_EQ(stalledAt(true), 2 * window);
}

}  // namespace
