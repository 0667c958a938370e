// The end game's multiplier corrections on an LP: they move only y and z, so
// at a point whose primal residual is not met they cannot finish and are not
// tried (no factorisation); at the same point with the rows met they are.
#include <gtest/gtest.h>

#include <vector>

#include "end_game.h"
#include "newton.h"
#include "problem_builder.h"
#include "qp_model.h"
#include "run_control.h"
#include "scaling.h"
#include "termination.h"

namespace {

using dorvqptest::makeProblem;

// Factorisations the end game makes at x = (0.5, 0.5 + rowError), its
// multipliers off by 1e-8 (only the corrections can meet the dual residual).
int factorisationsAt(double rowError) {
    // min x1 + x2 s.t. x1 + x2 = 1, 0 <= x <= 10.
    const dorvqp::Problem p = makeProblem(2, {}, {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {2, 1, 1}}, {1, 1}, {1, 0, 0},
                                          {1, 10, 10});
    const dorvqp::QpData data = dorvqp::normalise(p);
    const dorvqp::QpModel model(data, dorvqp::noScaling(data));
    dorvqp::Settings settings;
    settings.polish = false;
    settings.leastNormMultipliers = false;
    const dorvqp::RunControl control(settings);
    dorvqp::Termination termination(model, settings);
    termination.start();
    dorvqp::NewtonSystem newton(model, settings);
    dorvqp::Iterate it;
    it.x = {0.5, 0.5 + rowError};
    std::vector<double> gx;
    model.multiplyG(it.x, gx);
    for (std::int64_t k = 0; k < model.mG(); ++k) it.s.push_back(model.h()[k] - gx[k]);
    it.z.assign(static_cast<std::size_t>(model.mG()), 1e-12);
    it.y.assign(static_cast<std::size_t>(model.mEq()), 0.0);
    // The sign of y that leaves the dual residual smallest, then 1e-8 off.
    double best = HUGE_VAL, sign = 1.0;
    for (const double s : {1.0, -1.0}) {
        it.y.assign(it.y.size(), s);
        const double d = termination.measure(it).dualResidual;
        if (d < best) best = d, sign = s;
    }
    it.y.assign(it.y.size(), sign * (1.0 + 1e-8));
    dorvqp::Measures m = termination.measure(it);
    EXPECT_GT(m.dualResidual, 1e-9);
    EXPECT_LT(m.dualResidual, 1e-7);
    dorvqp::EndGame endGame(model, newton, termination, settings, control);
    endGame.start();
    endGame.tryToFinish(it, m);
    return newton.kkt().statistics().factorizations;
}

TEST(EndGame, LpMultiplierCorrectionsWaitForThePrimalResidual) {
    EXPECT_EQ(factorisationsAt(1e-8), 0);
    EXPECT_GT(factorisationsAt(0.0), 0);
}

}  // namespace
