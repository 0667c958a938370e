// Each reduction of the presolve on a small problem that triggers it: the
// reduced problem is as small as expected, and solving with presolve gives
// the status and objective of the solve without it, with a point (or
// certificate) that holds on the user's problem: residuals, the
// multipliers' signs and complementarity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "dorvqp/dorvqp.h"
#include "presolve.h"
#include "case_name.h"
#include "problem_builder.h"
#include "run_control.h"

namespace {

using dorvqp::PresolveCounts;
using dorvqp::Problem;
using dorvqp::Status;
using dorvqptest::inf;
using dorvqptest::makeProblem;

Problem bounded(Problem p, std::vector<double> lb, std::vector<double> ub) {
    p.lb = std::move(lb);
    p.ub = std::move(ub);
    dorvqp::validate(p);
    return p;
}

struct Case {
    const char* name;
    Problem problem;
    std::int64_t PresolveCounts::*reduction;  // none where the presolve finds a proof instead
    std::int64_t rows, cols;                  // of the reduced problem
    Status status;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The largest product of a multiplier and the distance to the side it
// pushes, over the rows and the bounds.
double complementarity(const Problem& p, const dorvqp::Result& r) {
    std::vector<long double> ax(p.m, 0.0L);
    for (std::int64_t j = 0; j < p.n; ++j)
        for (std::int64_t k = p.A.colStart[j]; k < p.A.colStart[j + 1]; ++k)
            ax[p.A.rowIndex[k]] += static_cast<long double>(p.A.values[k]) * r.x[j];
    double worst = 0.0;
    auto side = [&](double w, long double value, double lo, double hi) {
        if (w > 0.0) worst = std::max(worst, static_cast<double>(w * std::fabs(hi - value)));
        if (w < 0.0) worst = std::max(worst, static_cast<double>(-w * std::fabs(value - lo)));
    };
    for (std::int64_t i = 0; i < p.m; ++i) side(r.y[i], ax[i], p.l[i], p.u[i]);
    for (std::int64_t j = 0; j < p.n && !p.lb.empty(); ++j) side(r.z[j], r.x[j], p.lb[j], p.ub[j]);
    return worst;
}

std::vector<Case> cases() {
    const Status opt = Status::optimal, infeasible = Status::primal_infeasible, unbounded = Status::dual_infeasible;
    return {
        // Row 0 has no entries and holds 0; min x0 + x1, x0 + x1 >= 1.
        {"empty row", bounded(makeProblem(2, {}, {{1, 0, 1}, {1, 1, 1}}, {1, 2}, {-1, 1}, {1, inf}), {0, 0}, {inf, inf}),
         &PresolveCounts::emptyRows, 1, 2, opt},
        {"empty row, QP", bounded(makeProblem(2, {{0, 0, 1}, {1, 1, 1}}, {{1, 0, 1}, {1, 1, 1}}, {0, 0}, {-1, 1}, {1, inf}),
                                  {0, 0}, {inf, inf}),
         &PresolveCounts::emptyRows, 1, 2, opt},
        // 0 >= 1.
        {"empty row that no x meets", makeProblem(2, {}, {{1, 0, 1}, {1, 1, 1}}, {1, 1}, {1, 0}, {inf, 4}),
         nullptr, 0, 0, infeasible},
        // 2 x0 <= 4 and -x1 >= -3 become x0 <= 2, x1 <= 3 under x0 + x1 <= 4;
        // the optimum (2, 1) sits at the first.
        {"singleton rows", bounded(makeProblem(2, {{0, 0, 1}, {1, 1, 1}}, {{0, 0, 2}, {1, 1, -1}, {2, 0, 1}, {2, 1, 1}},
                                               {-3, -1}, {-inf, -3, -inf}, {4, inf, 4}),
                                   {0, 0}, {inf, inf}),
         &PresolveCounts::singletonRows, 1, 2, opt},
        // x0 <= 1 by its bound against x0 >= 2 by a row.
        {"singleton row against a bound",
         bounded(makeProblem(2, {}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, {1, 1}, {2, 0}, {inf, 5}), {0, 0}, {1, inf}),
         nullptr, 0, 0, infeasible},
        // x1 = 1 by its bounds, coupled to x0 in P: x0 takes P01 x1 as cost.
        {"fixed column, QP",
         bounded(makeProblem(3, {{0, 0, 2}, {1, 0, 1}, {1, 1, 2}}, {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {1, 0, 1}, {1, 2, -1}},
                             {0, 0, 2}, {2, -inf}, {inf, 3}),
                 {0, 1, 0}, {inf, 1, inf}),
         &PresolveCounts::fixedColumns, 2, 2, opt},
        // x1 = 1, then x0 + x1 >= 2 is x0 >= 1 and x0 is empty: nothing is left.
        {"fixed column, then nothing left",
         bounded(makeProblem(2, {}, {{0, 0, 1}, {0, 1, 1}}, {1, 2}, {2}, {inf}), {0, 1}, {inf, 1}),
         &PresolveCounts::fixedColumns, 0, 0, opt},
        // x2 enters no row: its cost alone puts it at its bound (LP) or at
        // its minimiser x2 = 2 (QP).
        {"empty column", bounded(makeProblem(3, {}, {{0, 0, 1}, {0, 1, 2}, {1, 0, 1}, {1, 1, -1}}, {1, 1, 1}, {1, -1}, {inf, 1}),
                                 {0, 0, 1}, {inf, inf, 5}),
         &PresolveCounts::emptyColumns, 2, 2, opt},
        {"empty column, QP",
         bounded(makeProblem(3, {{2, 2, 2}}, {{0, 0, 1}, {0, 1, 2}, {1, 0, 1}, {1, 1, -1}}, {1, 1, -4}, {1, -1}, {inf, 1}),
                 {0, 0, 0}, {inf, inf, 5}),
         &PresolveCounts::emptyColumns, 2, 2, opt},
        // x2 enters no row and its cost falls without end.
        {"empty column with a falling cost",
         bounded(makeProblem(3, {}, {{0, 0, 1}, {0, 1, 2}, {1, 0, 1}, {1, 1, -1}}, {1, 1, -1}, {1, -1}, {inf, 1}),
                 {0, 0, 1}, {inf, inf, inf}),
         nullptr, 0, 0, unbounded},
        // x2 free in x0 + x1 + x2 = 4 only: min x2 = 4 - x0 - x1 under two
        // rows, x = (1.6, 2.2), objective 0.2.
        {"free column singleton, equality",
         bounded(makeProblem(3, {}, {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {1, 0, 1}, {1, 1, 2}, {2, 0, 3}, {2, 1, 1}}, {0, 0, 1},
                             {4, -inf, -inf}, {4, 6, 7}),
                 {0, 0, -inf}, {inf, inf, inf}),
         &PresolveCounts::freeColumnSingletons, 2, 2, opt},
        // The same with x0 + x1 + x2 >= 4: the cost holds the row at 4.
        {"free column singleton, inequality",
         bounded(makeProblem(3, {}, {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {1, 0, 1}, {1, 1, 2}, {2, 0, 3}, {2, 1, 1}}, {0, 0, 1},
                             {4, -inf, -inf}, {inf, 6, 7}),
                 {0, 0, -inf}, {inf, inf, inf}),
         &PresolveCounts::freeColumnSingletons, 2, 2, opt},
        // With a cost of -1 on x2 the row has no side to stop it.
        {"free column singleton, open side",
         bounded(makeProblem(3, {}, {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {1, 0, 1}, {1, 1, 2}, {2, 0, 3}, {2, 1, 1}}, {0, 0, -1},
                             {4, -inf, -inf}, {inf, 6, 7}),
                 {0, 0, -inf}, {inf, inf, inf}),
         nullptr, 0, 0, unbounded},
        // min 1/2 (x0^2 + x1^2) + 3 x2, x0 + x1 + x2 = 4, x0 - x1 <= 1.
        {"free column singleton, QP",
         bounded(makeProblem(3, {{0, 0, 1}, {1, 1, 1}}, {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {1, 0, 1}, {1, 1, -1}}, {0, 0, 3},
                             {4, -inf}, {4, 1}),
                 {0, 0, -inf}, {inf, inf, inf}),
         &PresolveCounts::freeColumnSingletons, 1, 2, opt},
        // x2 in [0, 10] = 4 - x0 - x1 with x0, x1 in [0, 1] never reaches its
        // bounds; 2 x0 + x1 <= 2.5.
        {"implied free column singleton",
         bounded(makeProblem(3, {}, {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {1, 0, 2}, {1, 1, 1}}, {0, 0, 1}, {4, -inf}, {4, 2.5}),
                 {0, 0, 0}, {1, 1, 10}),
         &PresolveCounts::impliedFreeColumnSingletons, 1, 2, opt},
        {"implied free column singleton, QP",
         bounded(makeProblem(3, {{0, 0, 1}, {1, 0, 0.5}, {1, 1, 1}}, {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {1, 0, 2}, {1, 1, 1}},
                             {-2, -2, 1}, {4, -inf}, {4, 2.5}),
                 {0, 0, 0}, {1, 1, 10}),
         &PresolveCounts::impliedFreeColumnSingletons, 1, 2, opt},
        // x0 = 2 x1: x1 leaves, min 1.5 x0 + x2, x0 + x2 >= 3, 0.5 x0 + x2 >= 2.
        {"doubleton equation",
         bounded(makeProblem(3, {}, {{0, 0, 1}, {0, 1, -2}, {1, 0, 1}, {1, 2, 1}, {2, 1, 1}, {2, 2, 1}}, {1, 1, 1},
                             {0, 3, 2}, {0, inf, inf}),
                 {0, 0, 0}, {4, inf, inf}),
         &PresolveCounts::doubletonEquations, 2, 2, opt},
        // x1 <= 1.5 becomes x0 <= 3, the bound the optimum sits at; x2 is
        // dominated and the rest follows.
        {"doubleton equation, bound carried over",
         bounded(makeProblem(3, {}, {{0, 0, 1}, {0, 1, -2}, {1, 0, 1}, {1, 2, 1}}, {-1, -1, 1}, {0, -inf}, {0, 10}),
                 {0, 0, 0}, {4, 1.5, inf}),
         &PresolveCounts::doubletonEquations, 0, 0, opt},
        // The kept column has P entries.
        {"doubleton equation, QP",
         bounded(makeProblem(3, {{0, 0, 1}, {2, 2, 1}, {2, 0, 0.5}},
                             {{0, 0, 1}, {0, 1, -2}, {1, 0, 1}, {1, 2, 1}, {2, 1, 1}, {2, 2, 1}}, {-1, 1, -1}, {0, 3, 2},
                             {0, inf, 5}),
                 {0, 0, 0}, {4, inf, inf}),
         &PresolveCounts::doubletonEquations, 2, 2, opt},
        // x2 (cost 1) only loosens x0 + x1 + x2 <= 5 by falling: it sits at 0.
        {"dominated column",
         bounded(makeProblem(3, {}, {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}, {1, 2, 1}, {2, 0, 1}, {2, 1, -1}}, {1, 2, 1},
                             {1, -inf, -inf}, {inf, 5, 0.5}),
                 {0, 0, 0}, {inf, inf, inf}),
         &PresolveCounts::dominatedColumns, 2, 2, opt},
        // x0 = x1 + x2 is implied free (x1, x2 >= 0) and leaves with its row:
        // min 2 x1 + 3 x2 + 3 x3, x1 + x2 + x3 >= 2, x1 - x2 <= 1, x2 + x3 <= 4
        // at (1.5, 0.5, 0).
        {"implied free substitution",
         bounded(makeProblem(4, {}, {{0, 0, 1}, {0, 1, -1}, {0, 2, -1}, {1, 0, 1}, {1, 3, 1}, {2, 1, 1}, {2, 2, -1}, {3, 2, 1},
                                     {3, 3, 1}},
                             {1, 1, 2, 3}, {0, 2, -inf, -inf}, {0, inf, 1, 4}),
                 {0, 0, 0, 0}, {inf, inf, inf, inf}),
         &PresolveCounts::impliedFreeSubstitutions, 3, 3, opt},
        // With a cost of -5 on x0 and no x2 + x3 <= 4, x1 = x2 + 1 grows
        // without end; the direction goes back through the substitution.
        {"unbounded behind an implied free substitution",
         bounded(makeProblem(4, {}, {{0, 0, 1}, {0, 1, -1}, {0, 2, -1}, {1, 0, 1}, {1, 3, 1}, {2, 1, 1}, {2, 2, -1}}, {-5, 1, 2, 3},
                             {0, 2, -inf}, {0, inf, 1}),
                 {0, 0, 0, 0}, {inf, inf, inf, inf}),
         nullptr, 0, 0, unbounded},
        // x1 + x2 + x3 <= 1 against x0 + x3 >= 2 once x0 = x1 + x2; the
        // certificate goes back through the substitution.
        {"infeasible behind an implied free substitution",
         bounded(makeProblem(4, {}, {{0, 0, 1}, {0, 1, -1}, {0, 2, -1}, {1, 0, 1}, {1, 3, 1}, {2, 1, 1}, {2, 2, -1}, {3, 1, 1},
                                     {3, 2, 1}, {3, 3, 1}},
                             {1, 1, 2, 3}, {0, 2, -inf, -inf}, {0, inf, 1, 1}),
                 {0, 0, 0, 0}, {inf, inf, inf, inf}),
         nullptr, 0, 0, infeasible},
        // -2 x0 - 4 x1 >= -10 is x0 + 2 x1 <= 5: one row 2 <= x0 + 2 x1 <= 5.
        {"duplicate rows",
         bounded(makeProblem(2, {}, {{0, 0, 1}, {0, 1, 2}, {1, 0, -2}, {1, 1, -4}, {2, 0, 1}, {2, 1, -1}}, {1, 1},
                             {2, -10, -inf}, {inf, inf, 1}),
                 {0, 0}, {inf, inf}),
         &PresolveCounts::duplicateRows, 2, 2, opt},
        {"duplicate rows, QP",
         bounded(makeProblem(2, {{0, 0, 1}, {1, 1, 1}}, {{0, 0, 1}, {0, 1, 2}, {1, 0, -2}, {1, 1, -4}, {2, 0, 1}, {2, 1, -1}},
                             {-4, -4}, {2, -10, -inf}, {inf, inf, 1}),
                 {0, 0}, {inf, inf}),
         &PresolveCounts::duplicateRows, 2, 2, opt},
        // x0 + 2 x1 >= 6 against x0 + 2 x1 <= 5.
        {"duplicate rows that contradict",
         bounded(makeProblem(2, {}, {{0, 0, 1}, {0, 1, 2}, {1, 0, -2}, {1, 1, -4}, {2, 0, 1}, {2, 1, -1}}, {1, 1},
                             {6, -10, -inf}, {inf, inf, 1}),
                 {0, 0}, {inf, inf}),
         nullptr, 0, 0, infeasible},
        // Column 2 is twice column 0 with twice its cost: x0 + 2 x2 in [0, 3]
        // is one column; min -x' + x1 / 2, x' + x1 >= 2, x' - x1 <= 2.5 puts
        // it at its bound 3.
        {"duplicate columns",
         bounded(makeProblem(3, {}, {{0, 0, 1}, {0, 1, 1}, {0, 2, 2}, {1, 0, 1}, {1, 1, -1}, {1, 2, 2}}, {-1, 0.5, -2},
                             {2, -inf}, {inf, 2.5}),
                 {0, 0, 0}, {1, inf, 1}),
         &PresolveCounts::duplicateColumns, 2, 2, opt},
        // x0 + x1 <= 0 with x >= 0 fixes both at 0; their costs want them up,
        // so the row's multiplier is positive.
        {"forcing row",
         bounded(makeProblem(4, {}, {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 2, 1}, {1, 3, 1}, {2, 2, 1}, {2, 3, -1}},
                             {-1, -2, 1, 2}, {-inf, 1, -inf}, {0, inf, 0.5}),
                 {0, 0, 0, 0}, {inf, inf, inf, inf}),
         &PresolveCounts::forcingRows, 2, 2, opt},
        {"forcing row, QP",
         bounded(makeProblem(4, {{2, 2, 1}, {3, 3, 1}}, {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 2, 1}, {1, 3, 1}, {2, 2, 1}, {2, 3, -1}},
                             {-1, -2, 1, -2}, {-inf, 1, -inf}, {0, inf, 0.5}),
                 {0, 0, 0, 0}, {inf, inf, inf, inf}),
         &PresolveCounts::forcingRows, 2, 2, opt},
        // x0 + x1 <= -1 with x >= 0.
        {"forcing row that no x meets",
         bounded(makeProblem(3, {}, {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 2, 1}}, {1, 1, 1}, {-inf, 1}, {-1, inf}), {0, 0, 0},
                 {inf, inf, inf}),
         nullptr, 0, 0, infeasible},
        // The bounds as one-entry rows (as problem directories write them):
        // the certificate found on x0 + x1 <= -1 goes back through them.
        {"infeasible row behind one-entry rows",
         makeProblem(3, {}, {{0, 0, 1}, {1, 1, 1}, {2, 0, 1}, {2, 1, 1}, {3, 1, 1}, {3, 2, 1}}, {1, 1, 1},
                     {0, 0, -inf, 1}, {inf, inf, -1, inf}),
         nullptr, 0, 0, infeasible},
        // x0 = 2 x1 is an implied free column singleton: x0 leaves and x1 is
        // left with the cost 1 - 2 and no upper bound; the direction goes
        // back through the singleton's undo.
        {"unbounded column behind a column singleton",
         bounded(makeProblem(3, {}, {{0, 0, 1}, {0, 1, -2}, {1, 2, 1}}, {-1, 1, 1}, {0, 1}, {0, 4}), {0, 0, 0},
                 {inf, inf, inf}),
         nullptr, 0, 0, unbounded},
        // x0 + x1 <= 10 with x in [0, 1] never binds.
        {"redundant row",
         bounded(makeProblem(2, {}, {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}, {2, 0, 1}, {2, 1, -1}}, {1, 2},
                             {-inf, 1, -inf}, {10, inf, 0.5}),
                 {0, 0}, {1, 1}),
         &PresolveCounts::redundantRows, 2, 2, opt},
        // x0 + x1 <= 2 bounds x0 and x1 by 2, so x0 + 2 x1 <= 10 never binds,
        // though x >= 0 alone leaves it open; x0 - x1 <= 1 stays.
        {"row redundant by implied bounds",
         bounded(makeProblem(2, {}, {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 2}, {2, 0, 1}, {2, 1, -1}}, {-1, -2},
                             {-inf, -inf, -inf}, {2, 10, 1}),
                 {0, 0}, {inf, inf}),
         &PresolveCounts::impliedRedundantRows, 2, 2, opt},
        // The same row with a lower side 3.5 that the optimum (0, 1.75) holds:
        // only its upper side goes.
        {"side redundant by implied bounds",
         bounded(makeProblem(2, {}, {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 2}, {2, 0, 1}, {2, 1, -1}}, {1, 1},
                             {-inf, 3.5, -inf}, {2, 10, 1}),
                 {0, 0}, {inf, inf}),
         &PresolveCounts::impliedRedundantSides, 3, 2, opt},
        // A chain: x0 + x1 = 0 forces x0 = x1 = 0, which leaves x2 - x1 = 0 a
        // singleton row fixing x2, which leaves x3 - x2 <= 0 a singleton row
        // fixing x3; x4 + x5 >= 1 and x3 + x4 <= 2 remain.
        {"chain of reductions",
         bounded(makeProblem(6, {}, {{0, 0, 1}, {0, 1, 1}, {1, 2, 1}, {1, 1, -1}, {2, 3, 1}, {2, 2, -1}, {3, 4, 1}, {3, 5, 1},
                                     {4, 3, 1}, {4, 4, 1}, {4, 5, -1}},
                             {1, 1, 1, 1, 1, 2}, {0, 0, -inf, 1, -inf}, {0, 0, 0, inf, 2}),
                 std::vector<double>(6, 0.0), std::vector<double>(6, inf)),
         &PresolveCounts::singletonRows, 2, 2, opt},
    };
}

class Reductions : public ::testing::TestWithParam<Case> {};

TEST_P(Reductions, ShrinkTheProblemAndSolveItAsTheUsersProblem) {
    const Case& c = GetParam();
    // The answer must come through the postsolve: a solve without presolve
    // behind it would hide a wrong undo.
    bool again = false;
    dorvqp::Settings settings;
    settings.log = [&](const std::string& line) { again = again || line.find("without presolve") != std::string::npos; };
    const dorvqp::Presolved pre = dorvqp::presolve(c.problem, dorvqp::RunControl(settings));
    if (c.reduction) {
        EXPECT_GT(pre.counts.*c.reduction, 0) << pre.summary();
        EXPECT_EQ(pre.reduced.m, c.rows) << pre.summary();
        EXPECT_EQ(pre.reduced.n, c.cols) << pre.summary();
    } else {
        EXPECT_TRUE(pre.proof.has_value()) << pre.summary();
    }
    dorvqp::Settings without;
    without.presolve = false;
    const dorvqp::Result r = dorvqp::solve(c.problem, settings), plain = dorvqp::solve(c.problem, without);
    EXPECT_FALSE(again);
    ASSERT_STREQ(dorvqp::statusName(r.status), dorvqp::statusName(c.status));
    ASSERT_STREQ(dorvqp::statusName(plain.status), dorvqp::statusName(c.status));
    if (c.status == Status::primal_infeasible) {
        EXPECT_TRUE(dorvqp::checkPrimalInfeasibility(c.problem, r.certificateY, r.certificateZ).proves(1e-9));
        return;
    }
    if (c.status == Status::dual_infeasible) {
        EXPECT_TRUE(dorvqp::checkDualInfeasibility(c.problem, r.direction).proves(1e-9));
        return;
    }
    EXPECT_NEAR(r.objective, plain.objective, 1e-9 * std::max(1.0, std::fabs(plain.objective)));
    const dorvqp::SolutionMeasures m = dorvqp::measureSolution(c.problem, r.x, r.y, r.z);
    EXPECT_LE(m.primalResidual, 1e-9);
    EXPECT_LE(m.dualResidual, 1e-9);
    EXPECT_EQ(m.signViolation, 0.0);  // a multiplier pushing no side would leave no dual bound
    EXPECT_LE(complementarity(c.problem, r), 1e-9);
    EXPECT_EQ(r.objective, m.objective);
    if (c.reduction && c.rows == 0 && c.cols == 0) {
        EXPECT_EQ(r.iterations, 0);  // the presolve solved it
    }
}

// The reduced problem keeps the names of what is left, for the logs.
TEST(Presolve, TheReducedProblemKeepsTheNamesOfWhatIsLeft) {
    Problem p = cases()[0].problem;  // the empty row 0 leaves
    p.variableNames = {"a", "b"};
    p.rowNames = {"empty", "sum"};
    const dorvqp::Presolved pre = dorvqp::presolve(p, dorvqp::RunControl(dorvqp::Settings()));
    EXPECT_EQ(pre.reduced.rowNames, (std::vector<std::string>{"sum"}));
    EXPECT_EQ(pre.reduced.variableNames, p.variableNames);
    EXPECT_EQ(pre.rowOrigin, (std::vector<std::int64_t>{1}));
}

INSTANTIATE_TEST_SUITE_P(Presolve, Reductions, ::testing::ValuesIn(cases()), dorvqptest::caseName<Case>);

}  // namespace
