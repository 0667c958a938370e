// A KKT solve of an LP whose primal regularisation swamps a column's
// curvature, as a free column in a row far from active has near the end:
// x0 free in x0 + x1 <= 10 of weight 1e-12 (z/s), beside an equality
// x1 + x2 = 1 with x1, x2 >= 0. x0's pivot is its curvature 1e-12 plus a
// regularisation of 1e-10, so the regularised solve moves x0 a hundredth of
// its step, and the stationary refinement against the unregularised matrix,
// contracting by ~0.99 a step, stalls. The error is one column's: a Krylov
// method preconditioned by the regularised factors removes it in a few
// steps. The right-hand side is that of an exact solution with x0 = 1000.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dorvhost/host.h"
#include "kkt_system.h"
#include "problem_builder.h"
#include "qp_model.h"
#include "scaling.h"

namespace {

constexpr double kFar = 1e-12;  // z/s of the inequality's side, far from active

class RegularisedColumn : public testing::TestWithParam<dorvqp::KktForm> {};

TEST_P(RegularisedColumn, RefinementRecoversTheRegularisedStep) {
    const dorvqp::QpData data = dorvqp::normalise(dorvqptest::freeColumnInAGeneralRow());
    dorvhost::HostScope scope;
    const dorvqp::QpModel model(data, dorvqp::noScaling(data));
    dorvqp::Settings settings;
    settings.kktForm = GetParam();
    dorvqp::KktSystem kkt(model, settings);
    const auto& rows = model.rows();
    dorvqp::KktMode mode;
    mode.weight.assign(rows.size(), 1.0);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == dorvqp::RowKind::General) mode.weight[i] = kFar;
    ASSERT_TRUE(kkt.factor(mode));

    // The exact solution and its right-hand side: A'w = bx (no P),
    // a_i'x - w_i / weight_i = t_i on the general row, a_i'x = t_i on the
    // equality, w_i = weight_i (a x_j - t_i) on the bounds (t_i = 0).
    const std::vector<double> xExact = {1000.0, 0.25, 0.75};
    constexpr double wEquality = 2.0;
    std::vector<double> ax, wExact(rows.size(), 0.0), t(rows.size(), 0.0), bx;
    model.multiplyA(xExact, ax);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const dorvqp::RowInfo& info = rows[i];
        if (info.kind == dorvqp::RowKind::Singleton) {
            wExact[i] = mode.weight[i] * info.coefficient * xExact[info.column];
        } else if (info.kind == dorvqp::RowKind::General) {
            wExact[i] = kFar * ax[i];  // t_i = 0
        } else {
            wExact[i] = wEquality;
            t[i] = ax[i];
        }
    }
    model.multiplyATranspose(wExact, bx);

    std::vector<double> x, w;
    EXPECT_LT(kkt.solve(bx, t, x, w), 1e-12);
    for (std::size_t j = 0; j < xExact.size(); ++j) EXPECT_NEAR(x[j], xExact[j], 1e-6 * xExact[j]) << "variable " << j;
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_NEAR(w[i], wExact[i], 1e-6 * std::fabs(wExact[i]) + 1e-12) << "row " << i;
}

INSTANTIATE_TEST_SUITE_P(BothForms, RegularisedColumn,
                         testing::Values(dorvqp::KktForm::augmented, dorvqp::KktForm::normalEquations),
                         [](const testing::TestParamInfo<dorvqp::KktForm>& info) {
                             return dorvqptest::kktFormName(info.param);
                         });

}  // namespace
