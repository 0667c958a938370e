// Statuses and objectives of small problems built in memory, including
// infeasible and unbounded ones, and the iteration and time limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dorvqp/dorvqp.h"
#include "problem_builder.h"
#include "testdata.h"

namespace {

using dorvqp::Problem;
using dorvqp::Status;

using dorvqptest::inf;
using dorvqptest::makeProblem;

struct Case {
    const char* name;
    Problem problem;
    Status status;
    double objective;  // checked when optimal
};

std::vector<Case> cases() {
    return {
        // min 1/2(x1^2 + x2^2) s.t. x1 + x2 = 1: x = (1/2, 1/2).
        {"equality only", makeProblem(2, {{0, 0, 1}, {1, 1, 1}}, {{0, 0, 1}, {0, 1, 1}}, {0, 0}, {1}, {1}),
         Status::optimal, 0.25},
        // LP with a free variable: min x1 + x2 s.t. x1 - x2 = 0, 1 <= x1 <= 3.
        {"free variable LP", makeProblem(2, {}, {{0, 0, 1}, {1, 0, 1}, {0, 1, -1}}, {1, 1}, {0, 1}, {0, 3}),
         Status::optimal, 2.0},
        // Two-sided general row and a constant: min (x1-2)^2 + (x2-2)^2 - 8 + 5
        // s.t. -1 <= x1 + x2 <= 1: x = (1/2, 1/2), objective 4.5 - 8 + 5.
        {"two-sided row", makeProblem(2, {{0, 0, 2}, {1, 1, 2}}, {{0, 0, 1}, {0, 1, 1}}, {-4, -4}, {-1}, {1}, 5.0),
         Status::optimal, 1.5},
        // Dependent equality rows: x1 + x2 = 1 twice, min x1^2 + x2^2.
        {"dependent equalities",
         makeProblem(2, {{0, 0, 2}, {1, 1, 2}}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}, {0, 0}, {1, 1}, {1, 1}),
         Status::optimal, 0.5},
        // A variable fixed by a one-entry equality at its own bound, as LP
        // collections write fixed columns: min x1 + x2 s.t. x1 = 0, x1 >= 0,
        // x2 >= 1, x1 + x2 <= 3.
        {"fixed variable at its bound",
         makeProblem(2, {}, {{0, 0, 1}, {1, 0, 1}, {3, 0, 1}, {2, 1, 1}, {3, 1, 1}}, {1, 1}, {0, 0, 1, -inf},
                     {0, inf, inf, 3}),
         Status::optimal, 1.0},
        // The same fixed value against a bound it violates: x1 = 0, x1 >= 1.
        {"fixed variable outside its bound",
         makeProblem(2, {}, {{0, 0, 1}, {1, 0, 1}, {2, 1, 1}}, {1, 1}, {0, 1, 1}, {0, inf, inf}),
         Status::primal_infeasible, 0.0},
        // A row that only the bounds meet, x1 + x2 <= 0 with x >= 0, so no
        // point is interior: min x1 + x2 + (x3 - 1)^2 s.t. that row,
        // x1 + x2 + x3 >= 1, x1 - x2 = 0, x >= 0. Optimum x = (0, 0, 1).
        {"forcing row",
         makeProblem(3, {{2, 2, 2}},
                     {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {0, 1, 1}, {1, 1, 1}, {2, 1, -1}, {4, 1, 1},
                      {1, 2, 1}, {5, 2, 1}},
                     {1, 1, -2}, {-inf, 1, 0, 0, 0, 0}, {0, inf, 0, inf, inf, inf}, 1.0),
         Status::optimal, 0.0},
        // A forcing equality whose variables' two-sided bound rows hold the
        // forced (upper) bounds: min 1/2(x1^2 + x2^2) - x1 - x2 s.t. x1 <= 1/2,
        // x1 + x2 = 3/2, 0 <= x1 <= 1, 0 <= x2 <= 1. Optimum x = (1/2, 1).
        {"forcing row at two-sided bound rows",
         makeProblem(2, {{0, 0, 1}, {1, 1, 1}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {2, 0, 1}, {3, 1, 1}}, {-1, -1},
                     {-inf, 1.5, 0, 0}, {0.5, 1.5, 1, 1}),
         Status::optimal, -0.875},
        // A forcing row the cost pushes against: min -x1 - x2 s.t.
        // x1 + x2 <= 0, x >= 0. Only the row's multiplier (1) has the sign
        // its side allows; the bounds', held as equalities, would take it.
        {"forcing row against the cost",
         makeProblem(2, {}, {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {2, 1, 1}}, {-1, -1}, {-inf, 0, 0}, {0, inf, inf}),
         Status::optimal, 0.0},
        // A chain of forcing rows, each found once the one before has fixed
        // a variable of it, against a cost that needs the rows' multipliers:
        // min -x0 - x2 - x3 + 1/2 x4^2 - x4 s.t. x0 + x1 = 0, x2 - x1 = 0,
        // x3 - x2 <= 0, x3 + x4 >= 1/2, x0..x3 >= 0. Optimum x = (0, 0, 0,
        // 0, 1); the bounds' multipliers get their signs only when the chain
        // is settled from its end.
        {"chain of forcing rows",
         makeProblem(5, {{4, 4, 1}},
                     {{0, 0, 1}, {0, 1, 1}, {1, 2, 1}, {1, 1, -1}, {2, 3, 1}, {2, 2, -1}, {3, 3, 1}, {3, 4, 1},
                      {4, 0, 1}, {5, 1, 1}, {6, 2, 1}, {7, 3, 1}},
                     {-1, 0, -1, -1, -1}, {0, 0, -inf, 0.5, 0, 0, 0, 0}, {0, 0, 0, inf, inf, inf, inf, inf}),
         Status::optimal, -0.5},
        // A variable pinned by two one-entry rows whose sides meet, as LP
        // collections write it (-x1 >= 0 beside x1 >= 0): min x1 + x2 (or
        // -x1 + x2, which only the first row's multiplier can hold) s.t.
        // those rows, x1 + x2 >= 1, x2 >= 0. Optimum x = (0, 1).
        {"variable pinned by two one-entry rows",
         makeProblem(2, {}, {{0, 0, -1}, {1, 0, 1}, {1, 1, 1}, {2, 0, 1}, {3, 1, 1}}, {1, 1}, {0, 1, 0, 0},
                     {inf, inf, inf, inf}),
         Status::optimal, 1.0},
        {"pinned variable against the cost",
         makeProblem(2, {}, {{0, 0, -1}, {1, 0, 1}, {1, 1, 1}, {2, 0, 1}, {3, 1, 1}}, {-1, 1}, {0, 1, 0, 0},
                     {inf, inf, inf, inf}),
         Status::optimal, 1.0},
        // A zero or subnormal coefficient as a row's only entry constrains
        // nothing, or nothing can meet the row when 0 is outside its sides:
        // min x1^2 + x2^2 + x1 - x2 s.t. -1 <= a x1 <= 2 (or 1 <= a x1 <= 2).
        {"zero coefficient as a row's only entry",
         makeProblem(2, {{0, 0, 2}, {1, 1, 2}}, {{0, 0, 0.0}}, {1, -1}, {-1}, {2}), Status::optimal, -0.5},
        {"subnormal coefficient as a row's only entry",
         makeProblem(2, {{0, 0, 2}, {1, 1, 2}}, {{0, 0, 1e-320}}, {1, -1}, {-1}, {2}), Status::optimal, -0.5},
        {"zero coefficient as the only entry of a row 0 misses",
         makeProblem(2, {{0, 0, 2}, {1, 1, 2}}, {{0, 0, 0.0}}, {1, -1}, {1}, {2}), Status::primal_infeasible, 0.0},
        {"subnormal coefficient as the only entry of a row 0 misses",
         makeProblem(2, {{0, 0, 2}, {1, 1, 2}}, {{0, 0, 1e-320}}, {1, -1}, {1}, {2}), Status::primal_infeasible,
         0.0},
        // A stored zero in a row that the bounds force forces nothing on its
        // variable: min x2^2 - 0.6 x2 s.t. x1 + 0 x2 <= 0, x1 >= 0,
        // 0 <= x2 <= 1. Optimum x2 = 0.3, not the bound 1.
        {"zero entry of a forcing row",
         makeProblem(2, {{1, 1, 2}}, {{0, 0, 1}, {0, 1, 0.0}, {1, 0, 1}, {2, 1, 1}}, {0, -0.6}, {-inf, 0, 0},
                     {0, inf, 1}),
         Status::optimal, -0.09},
        // No variables: each row's activity is 0, which meets 0 <= . <= 2
        // and misses 1 <= . <= 2 (y then proves it).
        {"no columns, a row 0 meets", makeProblem(0, {}, {}, {}, {0}, {2}, 1.5), Status::optimal, 1.5},
        {"no columns and an infeasible row", makeProblem(0, {}, {}, {}, {1}, {2}), Status::primal_infeasible, 0.0},
        // x1 >= 1 and x1 <= 0 as two rows.
        {"contradicting bounds", makeProblem(1, {{0, 0, 1}}, {{0, 0, 1}, {1, 0, 1}}, {0}, {1, -inf}, {inf, 0}),
         Status::primal_infeasible, 0.0},
        // x1 + x2 = 1 and x1 + x2 = 2.
        {"inconsistent equalities",
         makeProblem(2, {}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}, {1, 1}, {1, 2}, {1, 2}),
         Status::primal_infeasible, 0.0},
        // x1 + x2 <= 1, x1 >= 2, x2 >= 0.
        {"infeasible inequalities",
         makeProblem(2, {}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {2, 1, 1}}, {0, 0}, {-inf, 2, 0}, {1, inf, inf}),
         Status::primal_infeasible, 0.0},
        // min -x1 s.t. x1 >= 0.
        {"unbounded LP", makeProblem(1, {}, {{0, 0, 1}}, {-1}, {0}, {inf}), Status::dual_infeasible, 0.0},
        // min x2^2 - x1 s.t. x1 - x2 >= 0: unbounded along x1 (P is singular there).
        {"unbounded QP", makeProblem(2, {{1, 1, 2}}, {{0, 0, 1}, {0, 1, -1}}, {-1, 0}, {0}, {inf}),
         Status::dual_infeasible, 0.0},
    };
}

class SolveStatus : public ::testing::TestWithParam<std::size_t> {};

void expectStatus(const Case& c, const dorvqp::Result& result, bool presolve) {
    SCOPED_TRACE(presolve ? "with presolve" : "without presolve");
    const bool iterate = !(presolve && result.iterations == 0 && result.y.empty() && c.problem.m > 0);
    EXPECT_STREQ(dorvqp::statusName(result.status), dorvqp::statusName(c.status)) << c.name;
    if (iterate) {
        EXPECT_EQ(result.y.size(), static_cast<std::size_t>(c.problem.m)) << c.name;
    }
    // Each status is checked on what backs it, on the problem's own data.
    if (c.status == Status::optimal) {
        EXPECT_NEAR(result.objective, c.objective, 1e-8) << c.name;
        EXPECT_LE(result.primalResidual, 1e-9) << c.name;
        EXPECT_LE(result.dualResidual, 1e-9) << c.name;
        const dorvqp::SolutionMeasures m = dorvqp::measureSolution(c.problem, result.x, result.y, result.z);
        EXPECT_LE(m.primalResidual, 1e-9) << c.name;
        EXPECT_LE(m.dualResidual, 1e-9) << c.name;
        EXPECT_LE(m.signViolation, 1e-9) << c.name;
    }
    if (result.status == Status::primal_infeasible) {
        EXPECT_TRUE(dorvqp::checkPrimalInfeasibility(c.problem, result.certificateY, result.certificateZ).proves(1e-9))
            << c.name;
    }
    // The objective and gap of an infeasibility status mean nothing: unknown.
    if (result.status == Status::primal_infeasible || result.status == Status::dual_infeasible) {
        EXPECT_TRUE(std::isnan(result.objective) && std::isnan(result.gap)) << c.name << ": " << result.objective;
        EXPECT_EQ(std::isfinite(result.primalResidual) && std::isfinite(result.dualResidual), iterate) << c.name;
    }
    if (result.status == Status::dual_infeasible) {
        EXPECT_TRUE(dorvqp::checkDualInfeasibility(c.problem, result.direction).proves(1e-9)) << c.name;
    }
}

// With and without presolve. A status the presolve decides itself comes
// without an iterate (no x, y, z; residuals unknown).
TEST_P(SolveStatus, EndsWithItsStatus) {
    const Case c = cases()[GetParam()];
    for (const bool presolve : {false, true}) {
        dorvqp::Settings settings;
        settings.presolve = presolve;
        expectStatus(c, dorvqp::solve(c.problem, settings), presolve);
    }
}

INSTANTIATE_TEST_SUITE_P(SmallProblems, SolveStatus, ::testing::Range<std::size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string name = cases()[info.param].name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Costs up to the largest magnitude the solver takes: the cost scaling
// brings them down (its factor's floor of 1e-4 left 1e75 at 1e71, and the
// iterations overflowed into x = NaN). No status may stand on a NaN: the
// point and every measure of it are numbers. min x1^2 + x2^2 + c x1 + x2
// s.t. -1 <= x1 + x2 <= 1, -1 <= x <= 1: x1 = -1 for any c beyond 2.
TEST(SolveHugeValues, CostsUpToTheLimitGiveAFinitePoint) {
    for (const double c : {1e20, 1e75, 1e150}) {
        Problem p = makeProblem(2, {{0, 0, 2}, {1, 1, 2}}, {{0, 0, 1}, {0, 1, 1}}, {c, 1}, {-1}, {1});
        p.lb = {-1, -1};
        p.ub = {1, 1};
        const dorvqp::Result r = dorvqp::solve(p);
        ASSERT_EQ(r.x.size(), 2u) << c;
        EXPECT_NEAR(r.x[0], -1.0, 1e-6) << c;
        EXPECT_TRUE(std::isfinite(r.x[1]) && std::isfinite(r.objective) && std::isfinite(r.primalResidual) &&
                    std::isfinite(r.dualResidual))
            << c << ": x2 " << r.x[1] << " obj " << r.objective << " pres " << r.primalResidual << " dres "
            << r.dualResidual;
        EXPECT_NEAR(r.objective, -c, 1e-9 * c) << c;
    }
}

// A cost of 1e30: one rounding unit of the dual residual's terms is 1e14,
// so 1e-9 absolute is out of reach; relative to |q| it is met. The default
// stays absolute.
TEST(SolveTolerances, ARelativeToleranceScalesWithTheProblem) {
    Problem p = makeProblem(2, {{0, 0, 2}, {1, 1, 2}}, {{0, 0, 1}, {0, 1, 1}}, {1e30, 1}, {-1}, {1});
    p.lb = {-1, -1};
    p.ub = {1, 1};
    // The augmented system's solves leave the rounding of 1e30 in the dual
    // residual (the normal equations' elimination can cancel it exactly).
    dorvqp::Settings absolute;
    absolute.kktForm = dorvqp::KktForm::augmented;
    EXPECT_NE(dorvqp::solve(p, absolute).status, Status::optimal);
    dorvqp::Settings relative;
    relative.toleranceRel = 1e-9;
    const dorvqp::Result r = dorvqp::solve(p, relative);
    EXPECT_EQ(r.status, Status::optimal);
    EXPECT_NEAR(r.x[0], -1.0, 1e-9);
    // |q| = 1e30 bounds the dual residual's scale from below.
    EXPECT_LE(r.dualResidual, 1e-9 + 1e-9 * 2e30);
    EXPECT_GT(r.dualResidual, 1e-9);
    EXPECT_LE(r.primalResidual, 1e-9 + 1e-9 * 1.0);
}

TEST(SolveShipped, HS21IsOptimalWithItsReferenceObjective) {
    const Problem p = dorvqp::readProblem(dorvtest::projectDataDir() + "/qp/HS21");
    const dorvqp::Result result = dorvqp::solve(p, dorvqp::Settings{});
    EXPECT_EQ(result.status, Status::optimal);
    EXPECT_NEAR(result.objective, -99.96, 1e-7);
    ASSERT_EQ(result.x.size(), 2u);
    EXPECT_NEAR(result.x[0], 2.0, 1e-6);
    EXPECT_NEAR(result.x[1], 0.0, 1e-6);
}

// The published objective of a problem of ../shared/data/qp, NaN when absent.
double referenceObjective(const std::string& name) {
    std::ifstream in(dorvtest::sharedDataDir() + "/qp/objectives.txt");
    std::string line, key;
    double value = NAN;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        if (fields >> key >> value && key == name) return value;
    }
    return NAN;
}

// Degenerate problems whose multipliers grow to 1e8. On QPCBOEI2 the dual
// residual summed in double sits at a floor of 2e-9 that the original
// problem, summed exactly, does not have; on QBEACONF the multipliers' own
// rounding leaves 6e-9 until they are shrunk along the unbounded dual
// optimal set; QSCFXM2 polishes only since the rows the polish decouples
// keep unknowns near zero (their dropped share of A'w left 1e-5 on QSIERRA);
// QSIERRA's multipliers of 1.7e8 leave 2.4e-8 until its least-norm ones
// (below 1e5) replace them.
// (QSCRS8 and QSTANDAT pass as QPCBOEI2 does, but so close to 1e-9 that
// another BLAS kernel's rounding can decide it: they are left to the suite.)
class SolveDegenerate : public ::testing::TestWithParam<const char*> {};

TEST_P(SolveDegenerate, MeetsTheToleranceOnTheOriginalProblem) {
    if (!dorvtest::haveSharedData()) GTEST_SKIP() << "../shared/data is not present";
    const Problem p = dorvqp::readProblem(dorvtest::sharedDataDir() + "/qp/" + GetParam());
    const dorvqp::Result result = dorvqp::solve(p, dorvqp::Settings{});
    EXPECT_STREQ(dorvqp::statusName(result.status), "optimal");
    EXPECT_LE(result.primalResidual, 1e-9);
    EXPECT_LE(result.dualResidual, 1e-9);
    const double reference = referenceObjective(GetParam());
    ASSERT_TRUE(std::isfinite(reference));
    EXPECT_LE(std::fabs(result.objective - reference), 1e-6 * std::max(1.0, std::fabs(reference)));
}

INSTANTIATE_TEST_SUITE_P(SharedData, SolveDegenerate, ::testing::Values("QBEACONF", "QPCBOEI2", "QSCFXM2", "QSIERRA"));

// MAROS's forcing rows: without the presolve the first run ends at a point
// whose multipliers, read back from the dual equations, push bounds that
// are not there (5e7 on x >= 0's missing upper side); it was reported
// optimal. No optimum stands on such multipliers: the repeat run ends with
// their signs right.
TEST(SolveSigns, AnOptimumHasNoMultiplierOnAMissingSide) {
    if (!dorvtest::haveSharedData()) GTEST_SKIP() << "../shared/data is not present";
    const Problem p = dorvqp::readProblem(dorvtest::sharedDataDir() + "/lp/netlib/maros.mps.gz");
    dorvqp::Settings plain;
    plain.presolve = false;
    const dorvqp::Result r = dorvqp::solve(p, plain);
    ASSERT_EQ(r.x.size(), static_cast<std::size_t>(p.n));
    const dorvqp::SolutionMeasures m = dorvqp::measureSolution(p, r.x, r.y, r.z);
    EXPECT_STREQ(dorvqp::statusName(r.status), "optimal");
    EXPECT_LE(m.signViolation, 1e-9);
    EXPECT_LE(m.dualResidual, 1e-9);
}

// LISWET1's active set moves along a chain of second differences: with one
// step length, rows whose slack is near zero hold the multipliers back at
// steps of 0.1 for some 35 iterations (50 in all); the dual step going
// further than the primal one ends in 24. On the augmented system, where
// the end of this path is decided by the steps alone (its normal equations
// end it more slowly: NOTES.md).
TEST(SolveSteps, TheDualStepMayGoFurtherThanThePrimalOne) {
    if (!dorvtest::haveSharedData()) GTEST_SKIP() << "../shared/data is not present";
    const Problem p = dorvqp::readProblem(dorvtest::sharedDataDir() + "/qp/LISWET1");
    dorvqp::Settings separateSteps;
    separateSteps.kktForm = dorvqp::KktForm::augmented;
    dorvqp::Settings oneStep = separateSteps;
    oneStep.separateStepLengths = false;
    const dorvqp::Result separate = dorvqp::solve(p, separateSteps), common = dorvqp::solve(p, oneStep);
    for (const dorvqp::Result* r : {&separate, &common}) {
        EXPECT_STREQ(dorvqp::statusName(r->status), "optimal");
        EXPECT_LE(r->primalResidual, 1e-9);
        EXPECT_LE(r->dualResidual, 1e-9);
    }
    EXPECT_NEAR(separate.objective, common.objective, 1e-6 * std::fabs(common.objective));
    EXPECT_LE(separate.iterations, 30);
    EXPECT_GE(common.iterations, separate.iterations + 15);
}

// On the normal equations LISWET1's solves near the end are made accurate
// only by Krylov corrections larger than the stationary solution (they cut
// the residual 30x); refused, each step met half the primal residual and
// the run took 52 iterations.
TEST(SolveSteps, TheNormalEquationsTakeTheKrylovCorrectionsThatMakeASolveAccurate) {
    if (!dorvtest::haveSharedData()) GTEST_SKIP() << "../shared/data is not present";
    const Problem p = dorvqp::readProblem(dorvtest::sharedDataDir() + "/qp/LISWET1");
    dorvqp::Settings normal;
    normal.kktForm = dorvqp::KktForm::normalEquations;
    const dorvqp::Result r = dorvqp::solve(p, normal);
    EXPECT_STREQ(dorvqp::statusName(r.status), "optimal");
    EXPECT_LE(r.iterations, 30);
}

// A repeat run stopped at its start keeps its status, with the first run's
// best point: QSIERRA's first run (without the least-norm multipliers)
// breaks down at the multipliers' floor, pres 5e-13; the repeat run, stopped
// before its first iterate, has no point at all. Its cost is scaled down, so
// the repeat run has a model of its own and the point returned is the first
// model's, in the problem's units. (Presolved, its first run converges.)
TEST(SolveLimits, ARepeatRunStoppedEarlyReturnsTheFirstRunsBestPoint) {
    if (!dorvtest::haveSharedData()) GTEST_SKIP() << "../shared/data is not present";
    const Problem p = dorvqp::readProblem(dorvtest::sharedDataDir() + "/qp/QSIERRA");
    dorvqp::Settings settings;
    settings.leastNormMultipliers = false;
    settings.presolve = false;
    bool repeating = false;
    settings.log = [&](const std::string& line) { repeating = repeating || line.rfind("again", 0) == 0; };
    settings.interrupt = [&] { return repeating; };
    const dorvqp::Result r = dorvqp::solve(p, settings);
    ASSERT_TRUE(repeating) << "the first run no longer breaks down: pick another problem";
    EXPECT_EQ(r.status, Status::interrupted);
    ASSERT_EQ(r.x.size(), static_cast<std::size_t>(p.n));
    EXPECT_LE(r.primalResidual, 1e-9);
    EXPECT_LE(r.dualResidual, 1e-6);
    const dorvqp::SolutionMeasures m = dorvqp::measureSolution(p, r.x, r.y, r.z);
    EXPECT_LE(m.primalResidual, 1e-9);
    EXPECT_LE(m.dualResidual, 1e-6);
}

// Two rows over 200 variables with coefficients of 1e5..1e6 and sides of
// 3.75e12: one rounding unit of either row's terms is 4e-4, so the primal
// tolerance of 1e-9 is below what double precision resolves there. The
// solve ends optimal_inaccurate (it ended numerical_error, BOYD1's case),
// says why, and runs no repeat.
TEST(SolveRounding, RowsTooLargeForTheToleranceEndWithoutARepeatRun) {
    const Problem p = dorvqptest::rowsBeyondTheTolerance();
    dorvqp::Settings settings;
    std::vector<std::string> lines;
    settings.log = [&](const std::string& line) { lines.push_back(line); };
    const dorvqp::Result r = dorvqp::solve(p, settings);
    EXPECT_STREQ(dorvqp::statusName(r.status), "optimal_inaccurate");
    EXPECT_LE(r.dualResidual, 1e-9);
    EXPECT_LE(r.gap, 1e-6 * std::fabs(r.objective));
    EXPECT_GT(r.primalResidual, 1e-9);
    EXPECT_LT(r.primalResidual, 1e-2);
    auto said = [&](const char* start) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(said("equality rows whose side's rounding unit is above the tolerance 1.0e-09: 2 "))
        << "no word on the sides before the iterations";
    EXPECT_TRUE(said("the primal residual")) << "no word on the rounding";
    EXPECT_TRUE(said("the gap")) << "no word on the gap";
    EXPECT_FALSE(said("again")) << "a repeat run cannot resolve rounding";
}

// Stopped far from its optimum, where the iterations measure only the scaled
// problem: what is reported is still the check of the vectors returned.
TEST(SolveReport, MeasuresAreThoseOfTheReturnedVectors) {
    const Problem p = dorvqp::readProblem(dorvtest::projectDataDir() + "/qp/HS76");
    for (int iterations : {1, 2, 3}) {
        dorvqp::Settings capped;
        capped.maxIterations = iterations;
        const dorvqp::Result r = dorvqp::solve(p, capped);
        ASSERT_EQ(r.status, Status::max_iterations);
        const dorvqp::SolutionMeasures m = dorvqp::measureSolution(p, r.x, r.y, r.z);
        EXPECT_EQ(r.objective, m.objective) << iterations;
        EXPECT_EQ(r.primalResidual, m.primalResidual) << iterations;
        EXPECT_EQ(r.dualResidual, m.dualResidual) << iterations;
    }
}

TEST(SolveLimits, IterationCapAndTimeLimitEndWithTheirStatus) {
    const Problem p = dorvqp::readProblem(dorvtest::projectDataDir() + "/qp/HS76");
    dorvqp::Settings capped;
    capped.maxIterations = 2;
    const dorvqp::Result a = dorvqp::solve(p, capped);
    EXPECT_EQ(a.status, Status::max_iterations);
    EXPECT_EQ(a.iterations, 2);
    dorvqp::Settings timed;
    timed.timeLimit = 1e-9;
    EXPECT_EQ(dorvqp::solve(p, timed).status, Status::time_limit);
    // Stopped in the analyses that choose the normal equations, before any
    // factorisation (it was numerical_error).
    const Problem lp = makeProblem(2, {}, {{0, 0, 1}, {0, 1, 1}}, {1, 2}, {1}, {inf});
    const dorvqp::Result r = dorvqp::solve(lp, timed);
    EXPECT_EQ(r.status, Status::time_limit);
    EXPECT_TRUE(std::isnan(r.objective) && r.x.empty());
}

}  // namespace
