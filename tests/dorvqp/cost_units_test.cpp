// The cost's scale factor c is a choice of units: scaled by c, the weights
// z/s of the variables' block and the dual right-hand side are c times
// theirs at the cost's own size, and a KKT solve's x is the same and its
// multipliers c times theirs. A near-free column tells whether the solve
// honours that: x0 free, in a row x0 + x1 <= 10 far from active (z/s 1e-9 at
// the cost's size), beside an equality x1 + x2 = 1. At c = 2^-12 its
// curvature is 2.4e-13; a primal regularisation held at 1e-10 in the scaled
// units makes its pivot 200x its curvature, and the refinement against the
// unregularised matrix, contracting by ~0.995 a step, then stalls far from
// the solution; held in the cost's units it perturbs as much as it does at
// c = 1, where the refinement converges.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dorvhost/host.h"
#include "kkt_system.h"
#include "problem_builder.h"
#include "qp_model.h"
#include "scaling.h"

namespace {

constexpr double kFar = 1e-9;  // z/s of a side far from active, at the cost's size

struct Solved {
    std::vector<double> x, w;
};

// The KKT solve of the model with cost factor c, its weights and dual
// right-hand side in those units.
Solved solveInCostUnits(const dorvqp::QpData& data, double c, dorvqp::KktForm form) {
    dorvqp::Scaling scaling = dorvqp::noScaling(data);
    scaling.c = c;
    const dorvqp::QpModel model(data, scaling);
    dorvqp::Settings settings;
    settings.kktForm = form;
    dorvqp::KktSystem kkt(model, settings);
    const auto& rows = model.rows();
    dorvqp::KktMode mode;
    mode.weight.assign(rows.size(), c);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].kind == dorvqp::RowKind::General) mode.weight[i] = c * kFar;
    }
    EXPECT_TRUE(kkt.factor(mode));
    const std::vector<double> bx = {c * 1e-6, c * 2.0, c * -1.0};
    std::vector<double> t(rows.size(), 0.0);
    t[0] = 0.5;  // the equality's residual
    t[1] = 3.0;
    Solved s;
    kkt.solve(bx, t, s.x, s.w);
    return s;
}

class CostUnits : public testing::TestWithParam<dorvqp::KktForm> {};

TEST_P(CostUnits, AScaledDownCostChangesTheSolvesUnitsNotItsSolution) {
    const dorvqp::QpData data = dorvqp::normalise(dorvqptest::freeColumnInAGeneralRow());
    dorvhost::HostScope scope;
    const Solved atSize = solveInCostUnits(data, 1.0, GetParam());
    const double c = std::ldexp(1.0, -12);
    const Solved scaled = solveInCostUnits(data, c, GetParam());
    ASSERT_EQ(scaled.x.size(), atSize.x.size());
    // The near-free column's step is of order bx0 / curvature, 1e2..1e3.
    EXPECT_GT(std::fabs(atSize.x[0]), 1e2);
    for (std::size_t j = 0; j < atSize.x.size(); ++j)
        EXPECT_NEAR(scaled.x[j], atSize.x[j], 1e-6 * std::fabs(atSize.x[j]) + 1e-9) << "variable " << j;
    for (std::size_t i = 0; i < atSize.w.size(); ++i)
        EXPECT_NEAR(scaled.w[i] / c, atSize.w[i], 1e-6 * std::fabs(atSize.w[i]) + 1e-9) << "row " << i;
}

INSTANTIATE_TEST_SUITE_P(BothForms, CostUnits,
                         testing::Values(dorvqp::KktForm::augmented, dorvqp::KktForm::normalEquations),
                         [](const testing::TestParamInfo<dorvqp::KktForm>& info) {
                             return dorvqptest::kktFormName(info.param);
                         });

}  // namespace
