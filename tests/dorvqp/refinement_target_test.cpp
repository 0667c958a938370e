// Where a KKT solve's refinement stops. On min 1/2 1e-6 |x|^2 - x1 + x2
// s.t. x1 + x2 <= 10 with the row's weight 1, x = (1e6, -1e6): the static
// regularisation (1e-10 on a diagonal of 1e-6) leaves a residual of about
// 1e-4 after the plain solve, which refinement removes step by step. A loose
// target keeps the plain solve, an absolute one stops at the first step that
// meets it, and the residual returned is the one of the solution returned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kkt_system.h"
#include "problem_builder.h"
#include "qp_model.h"
#include "scaling.h"

namespace {

using dorvqptest::inf;
using dorvqptest::makeProblem;

struct Solved {
    double returned = 0.0;  // what the solve reports
    double measured = 0.0;  // the largest row residual of (x, w), computed here
    int steps = 0;          // refinement steps taken
    double error = 0.0;     // of x against the exact (1e6, -1e6)
};

class RefinementTarget : public ::testing::Test {
protected:
    RefinementTarget()
        : problem_(makeProblem(2, {{0, 0, 1e-6}, {1, 1, 1e-6}}, {{0, 0, 1}, {0, 1, 1}}, {-1, 1}, {-inf}, {10})),
          data_(dorvqp::normalise(problem_)),
          model_(data_, dorvqp::noScaling(data_)) {}

    Solved solve(const dorvqp::RefinementTarget& target, int maxSteps = dorvqp::Settings{}.maxRefinementSteps) {
        settings_.maxRefinementSteps = maxSteps;
        // The regularisation's residual is the augmented system's (the
        // normal equations take a diagonal P without it).
        settings_.kktForm = dorvqp::KktForm::augmented;
        dorvqp::KktSystem kkt(model_, settings_);
        dorvqp::KktMode mode;
        mode.weight = {1.0};
        EXPECT_TRUE(kkt.factor(mode));
        const std::vector<double> bx = {1.0, -1.0}, t = {0.0};
        std::vector<double> x, w;
        Solved s;
        s.returned = kkt.solve(bx, t, x, w, false, target);
        s.steps = kkt.statistics().refinementSteps;
        // 1e-6 x_j + w = bx_j and x1 + x2 - w = t; every entry of K is at
        // most 1, so the balanced rows are these rows.
        s.measured = std::max({std::fabs(bx[0] - 1e-6 * x[0] - w[0]), std::fabs(bx[1] - 1e-6 * x[1] - w[0]),
                               std::fabs(t[0] - x[0] - x[1] + w[0])});
        s.error = std::max(std::fabs(x[0] - 1e6), std::fabs(x[1] + 1e6));
        return s;
    }

    dorvqp::Problem problem_;
    dorvqp::QpData data_;
    dorvqp::QpModel model_;
    dorvqp::Settings settings_;
};

TEST_F(RefinementTarget, TheDefaultRefinesWhatALooseTargetLeaves) {
    const Solved full = solve({});
    const Solved loose = solve({1.0, 0.0});
    EXPECT_GT(full.steps, 0);
    EXPECT_EQ(loose.steps, 0);
    EXPECT_GT(loose.measured, 1e-6);
    EXPECT_LT(full.measured, 1e-3 * loose.measured);
    EXPECT_LT(full.error, 1e-3);
    for (const Solved& s : {full, loose}) EXPECT_NEAR(s.returned, s.measured, 1e-3 * s.measured + 1e-15);
}

TEST_F(RefinementTarget, AnAbsoluteTargetStopsAtTheFirstStepThatMeetsIt) {
    const Solved oneStep = solve({}, 1);
    ASSERT_EQ(oneStep.steps, 1);
    const Solved stopped = solve({dorvqp::RefinementTarget{}.relative, oneStep.returned});
    EXPECT_EQ(stopped.steps, 1);
    EXPECT_EQ(stopped.returned, oneStep.returned);
    // Above the plain solve's residual, no step at all.
    const Solved plain = solve({1.0, 0.0});
    EXPECT_EQ(solve({dorvqp::RefinementTarget{}.relative, plain.returned}).steps, 0);
}

}  // namespace
