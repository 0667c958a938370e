// The host's factor object over MUMPS, driven directly: statistics, singular
// and empty matrices, the triangle it reads, and that it never solves with
// factors it no longer holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>

#include "ccs_fixture.h"
#include "kkt_matrix.h"
#include "dorvhost/factorfaults.h"
#include "dorvhost/factorreport.h"
#include "hxexception.h"
#include "testdata.h"
#include "hxlinalg.h"

namespace {

using solvertest::lowerTriangle;

const char* const tooManyAttempts = "KORVEX:symIndefFactor:tooManyAttempts";
const char* const solveError = "KORVEX:symIndefFactor:solveError";

void analyseAndFactor(MA57_RealLDLFactor& f, const kkt::LowerCcs& a) {
    f.symbolicFactorization(a.ir.data(), a.jc.data(), a.n, a.nnz(), nullptr);
    f.numericFactorization(a.pr.data());
}

// The tridiagonal chain of order n with unit off-diagonals and diagonal
// entries alternating between `small` and 1, as a lower triangle.
kkt::LowerCcs chain(std::int64_t n, double small) {
    kkt::LowerCcs a;
    a.n = n;
    for (std::int64_t j = 0; j < n; ++j) {
        a.ir.push_back(j);
        a.pr.push_back(j % 2 ? 1.0 : small);
        if (j + 1 < n) {
            a.ir.push_back(j + 1);
            a.pr.push_back(1.0);
        }
        a.jc.push_back(a.nnz());
    }
    return a;
}

struct InertiaCase {
    const char* name;
    std::vector<std::vector<double>> full;
    std::int64_t rank;
    std::int64_t negative;
};

class Inertia : public ::testing::TestWithParam<InertiaCase> {};

TEST_P(Inertia, RankAndNegativeEigenvalues) {
    const InertiaCase& c = GetParam();
    MA57_RealLDLFactor f;
    analyseAndFactor(f, lowerTriangle(c.full, true));
    EXPECT_GE(f.INFO(1), 0);
    EXPECT_EQ(f.INFO(25), c.rank);
    if (c.rank == static_cast<std::int64_t>(c.full.size())) {
        EXPECT_EQ(f.INFO(24), c.negative);
    }
    EXPECT_GT(f.INFO(14), 0);
}

INSTANTIATE_TEST_SUITE_P(
    SmallMatrices, Inertia,
    ::testing::Values(
        InertiaCase{"definite", {{4, 1, 0}, {1, 3, 1}, {0, 1, 2}}, 3, 0},
        InertiaCase{"saddle", {{2, 0, 1}, {0, 2, 1}, {1, 1, 0}}, 3, 1},
        InertiaCase{"zeroDiagonalNeeds2x2", {{0, 1}, {1, 0}}, 2, 1},
        InertiaCase{"negativeDefinite", {{-2, 1}, {1, -3}}, 2, 2},
        InertiaCase{"dependentRows", {{1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 0}, {1, 1, 0, 0}}, 3, 0},
        InertiaCase{"zeroRow", {{1, 0, 0}, {0, 0, 0}, {0, 0, 2}}, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Dense matrices of mid-sized order: one ordering library ends the process
// on a complete graph, so the factor object must not hand it one.
TEST(FactorObject, FactorsDenseMatrices) {
    for (std::int64_t n : {2, 150}) {
        SCOPED_TRACE(n);
        std::vector<std::vector<double>> full(n, std::vector<double>(n, 1.0));
        for (std::int64_t i = 0; i < n; ++i) full[i][i] = i % 2 ? -2.0 * n : 2.0 * n;
        MA57_RealLDLFactor f;
        analyseAndFactor(f, lowerTriangle(full));
        EXPECT_EQ(f.INFO(25), n);
        EXPECT_EQ(f.INFO(24), n / 2);
        EXPECT_EQ(f.INFO(14), n * (n + 1) / 2);
    }
}

TEST(FactorObject, SolvesSeveralRightHandSidesInOneCall) {
    std::vector<std::vector<double>> full = {{2, 0, 1}, {0, 2, 1}, {1, 1, 0}};
    kkt::LowerCcs a = lowerTriangle(full, true);
    MA57_RealLDLFactor f;
    analyseAndFactor(f, a);
    std::vector<double> x0 = {1, 2, 3, -1, 0.5, 4};
    std::vector<double> b(6);
    for (int c = 0; c < 2; ++c) {
        std::vector<double> xc(x0.begin() + 3 * c, x0.begin() + 3 * c + 3);
        std::vector<double> bc = kkt::symmetricTimes(a, xc);
        std::copy(bc.begin(), bc.end(), b.begin() + 3 * c);
    }
    std::vector<double> x(6, 0.0);
    f.solve(b.data(), 2, x.data());
    EXPECT_EQ(f.INFO(1), 0);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(x[i], x0[i], 1e-12);
    // In place: the solution overwrites the right-hand sides.
    f.solve(b.data(), 2, b.data());
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(b[i], x0[i], 1e-12);
}

TEST(FactorObject, ReadsOnlyTheLowerTriangle) {
    std::vector<std::vector<double>> full = {{4, 1, 0}, {1, -3, 2}, {0, 2, 5}};
    kkt::LowerCcs both = solvertest::bothTriangles(full);
    MA57_RealLDLFactor f;
    analyseAndFactor(f, both);
    std::vector<double> x0 = {1, -2, 3};
    std::vector<double> b = kkt::symmetricTimes(lowerTriangle(full), x0);
    std::vector<double> x(3);
    f.solve(b.data(), 1, x.data());
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], x0[i], 1e-12) << "upper entries counted";
    EXPECT_EQ(f.INFO(24), 1);
}

TEST(FactorObject, PivotThresholdDefaultsToOnePercent) {
    MA57_RealLDLFactor f;
    EXPECT_DOUBLE_EQ(f.CNTL(1), 0.01);
}

TEST(FactorObject, ReadsThePivotThresholdAtEachFactorisation) {
    // A chain whose small diagonal entries a strict threshold rejects: the
    // pivots it delays cost entries and flops.
    const std::int64_t n = 200;
    const kkt::LowerCcs a = chain(n, 1e-3);
    MA57_RealLDLFactor f;
    analyseAndFactor(f, a);
    const double flops = f.RINFO(4);
    const std::int64_t entries = f.INFO(14);
    f.CNTL(1) = 0.5;
    f.numericFactorization(a.pr.data());
    EXPECT_GT(f.RINFO(4), flops);
    EXPECT_GT(f.INFO(14), entries);
    EXPECT_EQ(f.INFO(25), n);
    f.CNTL(1) = 0.01;
    f.numericFactorization(a.pr.data());
    EXPECT_EQ(f.RINFO(4), flops);
    EXPECT_EQ(f.INFO(14), entries);
}

TEST(FactorObject, RefinesSolvesByAtMostIcntl9Steps) {
    // Tiny pivots taken at a tiny threshold grow the factors' entries: one
    // solve leaves a backward error that refinement steps reduce.
    const std::int64_t n = 200;
    const kkt::LowerCcs a = chain(n, 1e-9);
    std::vector<double> x0(n);
    for (std::int64_t i = 0; i < n; ++i) x0[i] = 1.0 + static_cast<double>(i % 7);
    const std::vector<double> b = kkt::symmetricTimes(a, x0);
    MA57_RealLDLFactor f;
    EXPECT_EQ(f.ICNTL(9), 2);
    f.CNTL(1) = 1e-12;
    analyseAndFactor(f, a);
    auto backwardErrorWith = [&](std::int64_t steps) {
        f.ICNTL(9) = steps;
        std::vector<double> x(n);
        f.solve(b.data(), 1, x.data());
        return kkt::backwardError(a, x.data(), b.data(), 1);
    };
    const double unrefined = backwardErrorWith(0), oneStep = backwardErrorWith(1), usual = backwardErrorWith(2);
    EXPECT_GT(unrefined, 1e-13);
    EXPECT_LT(oneStep, unrefined);
    // Once one step reaches rounding, a second one only moves within it
    // (a distributed solve under mpirun: 4.6e-17 after one, 9.1e-17 after two).
    EXPECT_LE(usual, std::max(oneStep, 1e-15));
    EXPECT_THROW(f.ICNTL(0), std::out_of_range);
}

TEST(FactorObject, EmptyMatrices) {
    // 0-by-0: nothing to factor, nothing to solve.
    MA57_RealLDLFactor empty;
    std::vector<std::int64_t> jc0 = {0};
    empty.symbolicFactorization(nullptr, jc0.data(), 0, 0, nullptr);
    empty.numericFactorization(nullptr);
    EXPECT_EQ(empty.INFO(25), 0);
    EXPECT_EQ(empty.INFO(24), 0);
    empty.solve(nullptr, 1, nullptr);
    EXPECT_EQ(empty.INFO(1), 0);

    // 3-by-3 without stored entries: the zero matrix, rank 0.
    MA57_RealLDLFactor zero;
    std::vector<std::int64_t> jc = {0, 0, 0, 0};
    zero.symbolicFactorization(nullptr, jc.data(), 3, 0, nullptr);
    zero.numericFactorization(nullptr);
    EXPECT_EQ(zero.INFO(25), 0);
    std::vector<double> b = {1, 2, 3}, x(3, 7.0);
    zero.solve(b.data(), 1, x.data());
    for (double v : x) EXPECT_EQ(v, 0.0);   // every direction is a null pivot's
}

// A singular matrix and a b outside its range: the solve leaves the null
// pivots' directions out, with and without the stored zeros, and the
// refinement (two steps by default) does not grow them. (A null pivot fixed
// at one of the scaled matrix gave the all-zero pattern e b, and diag(4, 3, 0)
// 24.46 in its null slot after refinement.)
struct SingularCase {
    const char* name;
    std::vector<std::vector<double>> full;
    bool keepZeroDiagonal;
    std::vector<double> b, x;
};

void PrintTo(const SingularCase& c, std::ostream* os) { *os << c.name; }

class SingularSolve : public ::testing::TestWithParam<SingularCase> {};

TEST_P(SingularSolve, LeavesTheNullDirectionsOut) {
    const SingularCase& c = GetParam();
    MA57_RealLDLFactor f;
    analyseAndFactor(f, lowerTriangle(c.full, c.keepZeroDiagonal));
    std::vector<double> x(c.b.size(), 7.0);
    f.solve(c.b.data(), 1, x.data());
    EXPECT_GE(f.INFO(1), 0);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], c.x[i], 1e-15) << i;
}

INSTANTIATE_TEST_SUITE_P(
    SmallMatrices, SingularSolve,
    ::testing::Values(SingularCase{"zeroValuesOnAStoredDiagonal", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, true,
                                   {1, 2, 3}, {0, 0, 0}},
                      SingularCase{"zeroPivotStored", {{4, 0, 0}, {0, 3, 0}, {0, 0, 0}}, true, {1, 2, 3},
                                   {0.25, 2.0 / 3.0, 0}},
                      SingularCase{"zeroPivotWithoutEntries", {{4, 0, 0}, {0, 3, 0}, {0, 0, 0}}, false, {1, 2, 3},
                                   {0.25, 2.0 / 3.0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// [1 1; 1 1]: one null pivot, whichever row MUMPS pivots on first. A b it
// reaches is solved; one it does not, b = (1, -1), leaves the null pivot's
// component at zero, a solution of the other row's equation (the fixing at
// one gave (6, -7)).
TEST(SingularSolve, ADependentRowAddsNothingOutsideTheRange) {
    MA57_RealLDLFactor f;
    analyseAndFactor(f, lowerTriangle({{1, 1}, {1, 1}}));
    ASSERT_EQ(f.INFO(25), 1);
    std::vector<double> b = {2, 2, 1, -1}, x(4);
    f.solve(b.data(), 2, x.data());
    EXPECT_NEAR(x[0] + x[1], 2.0, 1e-14);
    EXPECT_NEAR(std::fabs(x[2]) + std::fabs(x[3]), 1.0, 1e-14) << x[2] << " " << x[3];
    EXPECT_NEAR(std::fabs(x[2] + x[3]), 1.0, 1e-14);
}

TEST(FactorObject, RefusesInvalidPatterns) {
    std::vector<std::int64_t> ir = {0, 1, 1};
    struct Case {
        std::vector<std::int64_t> jc;
        std::int64_t n, nnz;
        std::vector<std::int64_t> ir;
    } cases[] = {
        {{1, 2, 3}, 2, 3, ir},     // jc[0] != 0
        {{0, 2, 1, 3}, 3, 3, ir},  // decreasing
        {{0, 1, 2}, 2, 3, ir},     // jc[n] != nnz
        {{0, 2, 3}, 2, 3, {0, 2, 1}},   // row outside
        {{0, 2, 3}, 2, 3, {0, -1, 1}},  // negative row
        {{0}, -1, 0, {}},          // negative order
        {{0, 0}, std::int64_t(1) << 31, 0, {}},   // beyond 32-bit indices
    };
    for (auto& c : cases) {
        MA57_RealLDLFactor f;
        EXPECT_EQ(dorvtest::thrownIdentifier([&] {
                      f.symbolicFactorization(c.ir.data(), c.jc.data(), c.n, c.nnz, nullptr);
                  }),
                  "KORVEX:symIndefFactor:invalidPattern");
        EXPECT_EQ(dorvtest::thrownIdentifier([&] { f.numericFactorization(nullptr); }), tooManyAttempts);
    }
}

TEST(FactorObject, HoldsNoFactorsAfterAFailure) {
    kkt::LowerCcs a = lowerTriangle({{2, 1}, {1, 3}});
    std::vector<double> b = {1, 1}, x(2);

    MA57_RealLDLFactor neverFactored;
    EXPECT_EQ(dorvtest::thrownIdentifier([&] { neverFactored.solve(b.data(), 1, x.data()); }), solveError);
    EXPECT_LT(neverFactored.INFO(1), 0);

    // A failed analysis drops the factors of the last matrix.
    MA57_RealLDLFactor f;
    analyseAndFactor(f, a);
    std::vector<std::int64_t> badJc = {0, 5, 3};
    EXPECT_NE(dorvtest::thrownIdentifier([&] { f.symbolicFactorization(a.ir.data(), badJc.data(), 2, 3, nullptr); }),
              "");
    EXPECT_EQ(dorvtest::thrownIdentifier([&] { f.solve(b.data(), 1, x.data()); }), solveError);

    // So does a failed factorisation.
    analyseAndFactor(f, a);
    dorvhost::failNextFactorCall(dorvhost::FactorPhase::numericFactorization, tooManyAttempts);
    EXPECT_EQ(dorvtest::thrownIdentifier([&] { f.numericFactorization(a.pr.data()); }), tooManyAttempts);
    EXPECT_EQ(dorvtest::thrownIdentifier([&] { f.solve(b.data(), 1, x.data()); }), solveError);
    EXPECT_EQ(f.INFO(25), 0);

    // A failed solve keeps them.
    f.numericFactorization(a.pr.data());
    dorvhost::failNextFactorCall(dorvhost::FactorPhase::solve, solveError, -5);
    EXPECT_EQ(dorvtest::thrownIdentifier([&] { f.solve(b.data(), 1, x.data()); }), solveError);
    EXPECT_EQ(f.INFO(1), -5);
    f.solve(b.data(), 1, x.data());
    EXPECT_EQ(f.INFO(1), 0);
    EXPECT_NEAR(2 * x[0] + x[1], 1.0, 1e-14);
}

TEST(FactorObject, RefusesValuesThatAreNotFinite) {
    // MUMPS would report a NaN pivot as a null one, and factor.
    kkt::LowerCcs a = lowerTriangle({{2, 0, 1}, {0, 2, 1}, {1, 1, 0}}, true);
    std::vector<double> b = {1, 1, 1}, x(3);
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        SCOPED_TRACE(bad);
        MA57_RealLDLFactor f;
        analyseAndFactor(f, a);
        std::vector<double> values = a.pr;
        values[1] = bad;
        EXPECT_EQ(dorvtest::thrownIdentifier([&] { f.numericFactorization(values.data()); }), tooManyAttempts);
        EXPECT_LT(f.INFO(1), 0);
        EXPECT_EQ(dorvtest::thrownIdentifier([&] { f.solve(b.data(), 1, x.data()); }), solveError);
        // A value above the diagonal is not read.
        kkt::LowerCcs both = solvertest::bothTriangles({{2, 0, 1}, {0, 2, 1}, {1, 1, 0}});
        both.pr[4] = bad;   // (0, 2), above the diagonal
        f.symbolicFactorization(both.ir.data(), both.jc.data(), both.n, both.nnz(), nullptr);
        f.numericFactorization(both.pr.data());
        EXPECT_EQ(f.INFO(25), 3);
    }
}

TEST(FactorObject, EnlargesTheWorkspaceWhileMumpsAsksForMore) {
    kkt::LowerCcs a = lowerTriangle({{2, 0, 1}, {0, 2, 1}, {1, 1, 0}}, true);
    MA57_RealLDLFactor f;
    analyseAndFactor(f, a);
    const int before = dorvhost::factorReport(f).workspacePercent;
    dorvhost::shortenWorkspace(2);
    f.numericFactorization(a.pr.data());
    EXPECT_EQ(f.INFO(1), 0);
    EXPECT_EQ(f.INFO(25), 3);
    EXPECT_EQ(dorvhost::factorReport(f).factorAttempts, 3);
    EXPECT_EQ(dorvhost::factorReport(f).workspacePercent, 4 * before);   // and it stays

    // Attempts that run out: the object gives up and holds no factors.
    dorvhost::shortenWorkspace(1000);
    EXPECT_EQ(dorvtest::thrownIdentifier([&] { f.numericFactorization(a.pr.data()); }), tooManyAttempts);
    EXPECT_EQ(f.INFO(1), -9);
    std::vector<double> b = {1, 1, 1}, x(3);
    EXPECT_EQ(dorvtest::thrownIdentifier([&] { f.solve(b.data(), 1, x.data()); }), solveError);
    EXPECT_EQ(dorvhost::factorReport(f).workspacePercent, 4 * before);
    dorvhost::clearFactorFaults();
    f.numericFactorization(a.pr.data());
    f.solve(b.data(), 1, x.data());
    EXPECT_EQ(f.INFO(1), 0);
}

TEST(FactorObject, ComparesOrderingsBeforeRetryingATrialThatRanShort) {
    // The first factorisation tries the orderings predicted cheapest (on this
    // KKT matrix two). One that runs short of workspace has cost more than
    // predicted: it is retried only when the other runs short too.
    if (!dorvtest::haveSharedData()) GTEST_SKIP() << "no shared data";
    const kkt::LowerCcs a = kkt::readLowerTriangle(dorvtest::sharedDataDir() + "/kkt/DUAL1-ipm.mtx");
    auto chosenWith = [&](int shortAttempts) {
        MA57_RealLDLFactor f;
        dorvhost::shortenWorkspace(shortAttempts);
        analyseAndFactor(f, a);
        dorvhost::clearFactorFaults();
        EXPECT_EQ(f.INFO(1), 0);
        return dorvhost::factorReport(f);
    };
    const dorvhost::FactorReport plain = chosenWith(0);
    ASSERT_EQ(plain.factorAttempts, 1);
    const dorvhost::FactorReport firstShort = chosenWith(1);
    EXPECT_STRNE(firstShort.orderingLabel, plain.orderingLabel) << "the trial that ran short was retried";
    EXPECT_EQ(firstShort.factorAttempts, 1);
    EXPECT_EQ(firstShort.workspacePercent, plain.workspacePercent);
    // Both short: the first is retried, from the workspace its attempt asked for.
    const dorvhost::FactorReport bothShort = chosenWith(2);
    EXPECT_STREQ(bothShort.orderingLabel, plain.orderingLabel);
    EXPECT_EQ(bothShort.workspacePercent, 2 * plain.workspacePercent);
}

TEST(FactorObject, RefactorsNewValuesWithTheSameAnalysis) {
    kkt::LowerCcs a = lowerTriangle({{2, 1}, {1, 3}});
    MA57_RealLDLFactor f;
    analyseAndFactor(f, a);
    EXPECT_EQ(f.INFO(24), 0);
    a.pr = {-2, 1, -3};
    f.numericFactorization(a.pr.data());
    EXPECT_EQ(f.INFO(24), 2);
    EXPECT_EQ(f.INFO(25), 2);
}

}  // namespace
