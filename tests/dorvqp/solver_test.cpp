// dorvqp::Solver: re-solves after each kind of update against fresh solves of
// the same data, bad updates refused, and cancel.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dorvqp/dorvqp.h"
#include "solve_problem.h"
#include "testdata.h"

namespace {

using dorvqp::Problem;
using dorvqp::Result;
using dorvqp::Settings;
using dorvqp::Solver;
using dorvqp::Status;
using dorvqp::VectorUpdate;

Settings quiet() {
    Settings s;
    s.verbosity = 0;
    return s;
}

std::vector<std::string> problemDirectories() {
    std::vector<std::string> dirs;
    for (const char* name : {"HS21", "HS76", "GENHS28"}) dirs.push_back(dorvtest::projectDataDir() + "/qp/" + name);
    if (dorvtest::haveSharedData())
        for (const char* name : {"QAFIRO", "DUALC1", "CVXQP1_S", "QPCBLEND"})
            dirs.push_back(dorvtest::sharedDataDir() + "/qp/" + name);
    return dirs;
}

bool finite(double v) { return std::fabs(v) < 1e19; }

// Moves each finite side of the rows that pass `which` outward by a
// thousandth of its size (and at least 1e-3).
void relaxSides(std::vector<double>& l, std::vector<double>& u, const std::function<bool(double, double)>& which) {
    for (std::size_t i = 0; i < l.size(); ++i) {
        if (!which(l[i], u[i])) continue;
        if (finite(l[i])) l[i] -= 1e-3 * (1.0 + std::fabs(l[i]));
        if (finite(u[i])) u[i] += 1e-3 * (1.0 + std::fabs(u[i]));
    }
}

// A change of the problem's data, given to the Solver as an update of its
// vectors or of its matrices' values, and made on a copy of the problem for
// the fresh solve.
struct Update {
    const char* name;
    enum { Vectors, Values } kind;
    std::function<void(Problem&)> change;

    void apply(Solver& s, Problem& p) const {
        change(p);
        if (kind == Vectors) s.updateVectors({p.q, p.l, p.u, p.lb, p.ub, p.r});
        else s.updateValues(p.P.values, p.A.values);
    }
};

const Update kUpdates[] = {
    {"q", Update::Vectors,
     [](Problem& p) {
         for (std::size_t j = 0; j < p.q.size(); ++j) p.q[j] = p.q[j] * 1.01 + 1e-2 * std::sin(1.0 + j);
     }},
    {"r", Update::Vectors, [](Problem& p) { p.r += 2.5; }},
    {"inequality sides", Update::Vectors,
     [](Problem& p) { relaxSides(p.l, p.u, [](double l, double u) { return l != u; }); }},
    {"variable bounds", Update::Vectors,
     [](Problem& p) { relaxSides(p.lb, p.ub, [](double l, double u) { return l != u; }); }},
    // Equality rows become ranges: other row kinds on the same KKT pattern.
    {"equalities to ranges", Update::Vectors,
     [](Problem& p) { relaxSides(p.l, p.u, [](double l, double u) { return l == u; }); }},
    // The first row loses its sides and leaves the KKT matrix: a new
    // pattern, and a new factor object.
    {"a row freed", Update::Vectors,
     [](Problem& p) {
         if (p.m == 0) return;
         p.l[0] = -dorvqp::infiniteBound;
         p.u[0] = dorvqp::infiniteBound;
     }},
    {"P values", Update::Values, [](Problem& p) { for (double& v : p.P.values) v *= 1.5; }},
    {"A values", Update::Values,
     [](Problem& p) {
         for (std::size_t k = 0; k < p.A.values.size(); ++k) p.A.values[k] *= 1.0 + 1e-3 * std::cos(1.0 + k);
     }},
};

void expectSameOutcome(const Result& got, const Result& want, const std::string& what) {
    EXPECT_EQ(got.status, want.status) << what;
    EXPECT_LE(std::fabs(got.objective - want.objective), 1e-9 * std::max(1.0, std::fabs(want.objective))) << what;
}

// (A Solver does not presolve.)
TEST(Solver, TheFirstSolveIsTheOneShotSolve) {
    Settings withoutPresolve = quiet();
    withoutPresolve.presolve = false;
    for (const std::string& dir : problemDirectories()) {
        const Problem p = dorvqp::readProblem(dir);
        Solver solver(p, quiet());
        const Result once = dorvqp::solve(p, withoutPresolve), first = solver.solve();
        EXPECT_EQ(first.status, once.status) << dir;
        EXPECT_EQ(first.iterations, once.iterations) << dir;
        EXPECT_EQ(first.x, once.x) << dir;
        EXPECT_EQ(first.y, once.y) << dir;
    }
}

TEST(Solver, ReSolvesAfterEachUpdateMatchFreshSolves) {
    for (const std::string& dir : problemDirectories()) {
        for (const Update& update : kUpdates) {
            Problem p = dorvqp::readProblem(dir);
            Solver solver(p, quiet());
            solver.solve();
            update.apply(solver, p);
            expectSameOutcome(solver.solve(), dorvqp::solve(p, quiet()), dir + ", " + update.name);
            // A second update of the same kind on top of the first.
            update.apply(solver, p);
            expectSameOutcome(solver.solve(), dorvqp::solve(p, quiet()), dir + ", " + update.name + " twice");
        }
    }
}

// What a re-solve keeps: the same factor object (and its analysis) while the
// KKT pattern stays, a new one when an update changes it.
TEST(Solver, TheFactorObjectIsKeptWhileThePatternIs) {
    // Equality rows, bounds and a P: every update has something to change.
    const std::string dir = dorvtest::projectDataDir() + "/qp/GENHS28";
    Problem p = dorvqp::readProblem(dir);
    dorvqp::ResolveState kept;
    dorvqp::solveProblem(p, quiet(), true, &kept);
    const dorvqp::KktFactorization* first = kept.factorization.get();
    ASSERT_NE(first, nullptr);
    for (const Update& update : kUpdates) {
        Problem next = p;
        update.change(next);
        dorvqp::ResolveState again = kept;
        dorvqp::solveProblem(next, quiet(), true, &again);
        const bool patternChanges = std::string(update.name) == "a row freed";
        EXPECT_EQ(again.factorization.get() != first, patternChanges) << update.name;
    }
}

// A re-solve starts from the last solve's point: after a small change of q
// it needs fewer iterations than a fresh solve; with the warm start off,
// as many.
TEST(Solver, AReSolveStartsFromTheLastPoint) {
    if (!dorvtest::haveSharedData()) GTEST_SKIP() << "../shared/data is not present";
    Problem p = dorvqp::readProblem(dorvtest::sharedDataDir() + "/qp/CVXQP1_S");
    Settings cold = quiet();
    cold.warmStartShift = 0.0;
    Solver warm(p, quiet()), fresh(p, cold);
    warm.solve();
    fresh.solve();
    for (double& v : p.q) v *= 1.001;
    warm.updateVectors({p.q, {}, {}, {}, {}, {}});
    fresh.updateVectors({p.q, {}, {}, {}, {}, {}});
    const Result once = dorvqp::solve(p, quiet()), again = warm.solve(), afresh = fresh.solve();
    expectSameOutcome(again, once, "warm");
    EXPECT_LT(again.iterations, once.iterations);
    EXPECT_EQ(afresh.iterations, once.iterations);
    EXPECT_EQ(afresh.x, once.x);
}

TEST(Solver, ABadUpdateIsRefusedAndLeavesTheProblem) {
    const Problem p = dorvqp::readProblem(dorvtest::projectDataDir() + "/qp/HS76");
    Solver solver(p, quiet());
    const Result before = solver.solve();
    VectorUpdate shortQ;
    shortQ.q = std::vector<double>(p.q.size() - 1, 1.0);
    EXPECT_THROW(solver.updateVectors(shortQ), dorvqp::BadInput);
    VectorUpdate crossed;
    crossed.l = p.u;
    crossed.u = p.l;
    for (std::size_t i = 0; i < p.l.size(); ++i) (*crossed.l)[i] = p.u[i] < 1e19 ? p.u[i] + 1.0 : p.u[i];
    EXPECT_THROW(solver.updateVectors(crossed), dorvqp::BadInput);
    EXPECT_THROW(solver.updateValues(std::vector<double>(p.P.values.size() + 1, 1.0), {}), dorvqp::BadInput);
    std::vector<double> nan = p.A.values;
    nan[0] = std::nan("");
    EXPECT_THROW(solver.updateValues({}, nan), dorvqp::BadInput);
    EXPECT_EQ(solver.problem().q, p.q);
    expectSameOutcome(solver.solve(), before, "after refused updates");
    Problem bad = p;
    bad.q.pop_back();
    EXPECT_THROW(Solver(bad, quiet()), dorvqp::BadInput);
}

TEST(Solver, CancelEndsTheSolveWithInterruptedAndIsUsedUp) {
    const Problem p = dorvqp::readProblem(dorvtest::projectDataDir() + "/qp/HS76");
    Solver solver(p, quiet());
    solver.cancel();   // before the solve: that solve ends at its first poll
    const Result cancelled = solver.solve();
    EXPECT_EQ(cancelled.status, Status::interrupted);
    EXPECT_EQ(solver.solve().status, Status::optimal);
}

TEST(Solver, CancelFromAnotherThreadEndsARunningSolve) {
    if (!dorvtest::haveSharedData()) GTEST_SKIP() << "../shared/data is not present";
    // Seconds of work in 9 iterations: a cancel after a tenth of a second
    // lands in the middle of it.
    Solver solver(dorvqp::readProblem(dorvtest::sharedDataDir() + "/qp/CONT-201"), quiet());
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        solver.cancel();
    });
    const Result r = solver.solve();
    canceller.join();
    EXPECT_EQ(r.status, Status::interrupted);
    EXPECT_LT(r.iterations, 9);
}

}  // namespace
