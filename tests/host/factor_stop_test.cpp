// The factor object's stop request: asked at every analysis and every
// factorisation attempt, it ends the factorisation with its own identifier
// and leaves an object that a later factorisation uses as if nothing
// happened.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <ostream>
#include <string>

#include "arrow_matrix.h"
#include "dorvhost/factorfaults.h"
#include "dorvhost/factorreport.h"
#include "dorvhost/host.h"
#include "dorvutil/eqnsolvers.h"
#include "hxexception.h"
#include "testdata.h"
#include "hxlinalg.h"

namespace {

using hosttest::LowerPattern;

const char* const stopped = "KORVEX:symIndefFactor:stopped";
const char* const solveError = "KORVEX:symIndefFactor:solveError";

void analyse(MA57_RealLDLFactor& f, const LowerPattern& a) {
    f.symbolicFactorization(a.ir.data(), a.jc.data(), a.n, a.nnz(), nullptr);
}

// A predicate that counts its polls and says stop at the k-th (never for 0).
struct StopAt {
    int k;
    int polls = 0;
    bool operator()() { return ++polls == k; }
};

struct Outcome {
    std::int64_t rank, negative, entries;
    std::string ordering;
};

Outcome outcome(const MA57_RealLDLFactor& f) {
    return {f.INFO(25), f.INFO(24), f.INFO(14), dorvhost::factorReport(f).orderingLabel};
}

void expectSame(const Outcome& got, const Outcome& want) {
    EXPECT_EQ(got.rank, want.rank);
    EXPECT_EQ(got.negative, want.negative);
    EXPECT_EQ(got.entries, want.entries);
    EXPECT_EQ(got.ordering, want.ordering);
}

struct Case {
    const char* name;
    LowerPattern matrix;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class StopEverywhere : public ::testing::TestWithParam<Case> {};

// Every poll of a first factorisation (analyses of the candidates, trial
// factorisations) is a place to stop; after each, the next factorisation
// chooses and factors exactly as an object never stopped.
TEST_P(StopEverywhere, EndsTheFactorisationAndTheNextOneIsUnaffected) {
    const LowerPattern& a = GetParam().matrix;
    MA57_RealLDLFactor reference;
    analyse(reference, a);
    StopAt never{0};
    {
        dorvhost::FactorStop counting(std::ref(never));
        reference.numericFactorization(a.pr.data());
    }
    const Outcome want = outcome(reference);
    EXPECT_EQ(want.rank, a.n);
    EXPECT_EQ(want.negative, 1);
    ASSERT_GE(never.polls, dorvhost::factorReport(reference).orderingsCompared + 1);

    std::vector<double> b(static_cast<std::size_t>(a.n), 1.0), x(b.size());
    for (int k = 1; k <= never.polls; ++k) {
        SCOPED_TRACE("stopped at poll " + std::to_string(k));
        MA57_RealLDLFactor f;
        analyse(f, a);
        StopAt at{k};
        {
            dorvhost::FactorStop stop(std::ref(at));
            EXPECT_EQ(dorvtest::thrownIdentifier([&] { f.numericFactorization(a.pr.data()); }), stopped);
        }
        EXPECT_EQ(at.polls, k);
        EXPECT_EQ(f.INFO(1), -1000);
        EXPECT_EQ(f.INFO(25), 0);
        EXPECT_EQ(dorvtest::thrownIdentifier([&] { f.solve(b.data(), 1, x.data()); }), solveError);
        f.numericFactorization(a.pr.data());
        expectSame(outcome(f), want);
        f.solve(b.data(), 1, x.data());
        EXPECT_EQ(f.INFO(1), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, StopEverywhere,
    ::testing::Values(Case{"sparse", hosttest::arrowMatrix(400, 3)},
                      Case{"denseRow", hosttest::arrowMatrix(400, 300)},
                      Case{"denseRowZeroDiagonal", hosttest::arrowMatrix(400, 300, true)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FactorStop, StoppedRefactorisationKeepsTheChosenOrdering) {
    LowerPattern a = hosttest::arrowMatrix(400, 300);
    MA57_RealLDLFactor f;
    analyse(f, a);
    f.numericFactorization(a.pr.data());
    const Outcome want = outcome(f);
    const dorvhost::FactorReport before = dorvhost::factorReport(f);
    {
        dorvhost::FactorStop always([] { return true; });
        EXPECT_EQ(dorvtest::thrownIdentifier([&] { f.numericFactorization(a.pr.data()); }), stopped);
    }
    StopAt never{0};
    dorvhost::FactorStop counting(std::ref(never));
    f.numericFactorization(a.pr.data());
    EXPECT_EQ(never.polls, 1);   // one attempt, no new choice of ordering
    expectSame(outcome(f), want);
    EXPECT_EQ(dorvhost::factorReport(f).orderingsCompared, before.orderingsCompared);
    EXPECT_EQ(dorvhost::factorReport(f).comparisonSeconds, before.comparisonSeconds);
}

TEST(FactorStop, IsAskedBeforeEveryWorkspaceRetry) {
    LowerPattern a = hosttest::arrowMatrix(50, 3);
    MA57_RealLDLFactor f;
    analyse(f, a);
    f.numericFactorization(a.pr.data());
    dorvhost::shortenWorkspace(5);
    {
        StopAt third{3};
        dorvhost::FactorStop stop(std::ref(third));
        EXPECT_EQ(dorvtest::thrownIdentifier([&] { f.numericFactorization(a.pr.data()); }), stopped);
        EXPECT_EQ(dorvhost::factorReport(f).factorAttempts, 2);
    }
    dorvhost::clearFactorFaults();
    f.numericFactorization(a.pr.data());
    EXPECT_EQ(f.INFO(25), a.n);
    EXPECT_EQ(dorvhost::factorReport(f).factorAttempts, 1);
}

TEST(FactorStop, TheInnermostRequestApplies) {
    LowerPattern a = hosttest::arrowMatrix(50, 3);
    MA57_RealLDLFactor f;
    analyse(f, a);
    dorvhost::FactorStop outer([] { return true; });
    {
        dorvhost::FactorStop inner([] { return false; });
        f.numericFactorization(a.pr.data());
        EXPECT_EQ(f.INFO(25), a.n);
        dorvhost::FactorStop empty{std::function<bool()>()};   // never stops
        f.numericFactorization(a.pr.data());
        EXPECT_EQ(f.INFO(1), 0);
    }
    EXPECT_EQ(dorvtest::thrownIdentifier([&] { f.numericFactorization(a.pr.data()); }), stopped);
}

TEST(FactorStop, APredicateThatThrowsLeavesAConsistentObject) {
    LowerPattern a = hosttest::arrowMatrix(50, 3);
    MA57_RealLDLFactor f;
    analyse(f, a);
    {
        dorvhost::FactorStop failing([]() -> bool { throw std::runtime_error("clock failed"); });
        EXPECT_THROW(f.numericFactorization(a.pr.data()), std::runtime_error);
    }
    f.numericFactorization(a.pr.data());
    EXPECT_EQ(f.INFO(25), a.n);
}

TEST(FactorStop, PassesThroughTheSolverWhichKeepsItsState) {
    LowerPattern a = hosttest::arrowMatrix(50, 3);
    EqnSolverSparseLDL solver;
    solver.init(a.n, a.n, a.pr.data(), a.ir.data(), a.jc.data(), a.nnz());
    solver.symfactor();
    {
        dorvhost::FactorStop always([] { return true; });
        EXPECT_EQ(dorvtest::thrownIdentifier([&] { solver.factor(); }), stopped);
        EXPECT_EQ(solver.getsolverState(), IEqnSolver::symbolicFactored);
    }
    solver.factor();
    EXPECT_TRUE(solver.factorSuccessful());
    std::int64_t rank = 0;
    solver.rank(rank);
    EXPECT_EQ(rank, a.n);
}

}  // namespace
