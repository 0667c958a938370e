// A KKT solve through the normal equations whose regularisation hides a
// near-null direction of N, as a variable held at its bound makes one near
// the end of a degenerate LP: rows (1 1 0) and (1 1 1) of equalities with
// x >= 0, the third variable's weight 1e11, so N = A H^-1 A' has an
// eigenvalue of 5e-12, below the dual regularisation of 1e-10. The
// right-hand side is that of the exact solution x0 = (1, 1, 1e-11),
// w0 = (1, -1): w0 lies along the near-null direction, so the regularised
// solve misses nearly all of it and the stationary refinement, contracting
// by ~0.95 a step, stalls. The Krylov refinement on the unregularised system
// recovers w0; its correction is larger than the stationary solution, yet
// the solution is no larger than the right-hand side could make it: taken.
#include <gtest/gtest.h>

#include <vector>

#include "dorvhost/host.h"
#include "kkt_system.h"
#include "problem_builder.h"
#include "qp_model.h"
#include "scaling.h"

namespace {

using dorvqptest::inf;
using dorvqptest::makeProblem;

constexpr double kHeld = 1e11;

TEST(NormalEquationsRefinement, RecoversWhatTheRegularisationHides) {
    dorvqp::Problem p =
        makeProblem(3, {}, {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}, {1, 2, 1}}, {0, 0, 0}, {2, 2}, {2, 2});
    p.lb = {0, 0, 0};
    p.ub = {inf, inf, inf};
    const dorvqp::QpData data = dorvqp::normalise(p);
    const dorvqp::QpModel model(data, dorvqp::noScaling(data));
    dorvqp::Settings settings;
    settings.kktForm = dorvqp::KktForm::normalEquations;
    dorvhost::HostScope scope;
    dorvqp::KktSystem kkt(model, settings);
    ASSERT_NE(kkt.normalEquations(), nullptr);
    const auto& rows = model.rows();
    dorvqp::KktMode mode;
    mode.weight.assign(rows.size(), 1.0);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == dorvqp::RowKind::Singleton && rows[i].column == 2) mode.weight[i] = kHeld;
    ASSERT_TRUE(kkt.factor(mode));
    // b = H x0 + A' w0 and t = A x0 (the bounds' rows ask nothing).
    const std::vector<double> bx = {1.0, 1.0, 0.0};
    std::vector<double> t(rows.size(), 0.0);
    t[0] = 2.0;
    t[1] = 2.0 + 1.0 / kHeld;
    std::vector<double> x, w;
    EXPECT_LT(kkt.solve(bx, t, x, w), 1e-12);
    EXPECT_NEAR(x[0], 1.0, 1e-9);
    EXPECT_NEAR(x[1], 1.0, 1e-9);
    EXPECT_NEAR(x[2], 1.0 / kHeld, 1e-15);
    EXPECT_NEAR(w[0], 1.0, 1e-4);
    EXPECT_NEAR(w[1], -1.0, 1e-4);
}

}  // namespace
