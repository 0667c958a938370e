// The factor object's positive-definite mode (ICNTL(7) = 2): a Cholesky
// factorisation whose analysis needs only the pattern, which fails on any
// matrix that is not positive definite, and which the library's solver drives
// through the same protocol as the indefinite one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ccs_fixture.h"
#include "dorvhost/factorreport.h"
#include "dorvhost/host.h"
#include "dorvutil/eqnsolvers.h"
#include "hxexception.h"
#include "hxlinalg.h"

namespace {

using solvertest::lowerTriangle;

const char* const tooManyAttempts = "KORVEX:symIndefFactor:tooManyAttempts";
const char* const solveError = "KORVEX:symIndefFactor:solveError";
const char* const stopped = "KORVEX:symIndefFactor:stopped";
constexpr std::int64_t kPositiveDefinite = 2;
constexpr std::int64_t kNotPositiveDefinite = -6;

void analyseDefinite(MA57_RealLDLFactor& f, const kkt::LowerCcs& a) {
    f.ICNTL(7) = kPositiveDefinite;
    f.symbolicFactorization(a.ir.data(), a.jc.data(), a.n, a.nnz(), nullptr);
}

// b - A x for the symmetric A held by its lower triangle, largest entry.
double residual(const kkt::LowerCcs& a, const std::vector<double>& x, const std::vector<double>& b) {
    std::vector<double> r = b;
    for (std::int64_t j = 0; j < a.n; ++j)
        for (std::int64_t k = a.jc[j]; k < a.jc[j + 1]; ++k) {
            const std::int64_t i = a.ir[k];
            if (i < j) continue;
            r[i] -= a.pr[k] * x[j];
            if (i != j) r[j] -= a.pr[k] * x[i];
        }
    double worst = 0.0;
    for (double v : r) worst = std::max(worst, std::fabs(v));
    return worst;
}

// The 5-point Laplacian of a k-by-k grid plus `shift` on the diagonal: from
// k = 150 enough work for supernodes (narrow and wide), positive definite
// for any shift > -8 sin^2(pi / 2(k+1)).
kkt::LowerCcs gridLaplacian(std::int64_t k, double shift) {
    kkt::LowerCcs a;
    a.n = k * k;
    for (std::int64_t j = 0; j < a.n; ++j) {
        a.ir.push_back(j);
        a.pr.push_back(4.0 + shift);
        if ((j + 1) % k != 0) a.ir.push_back(j + 1), a.pr.push_back(-1.0);
        if (j + k < a.n) a.ir.push_back(j + k), a.pr.push_back(-1.0);
        a.jc.push_back(a.nnz());
    }
    return a;
}

// A dense, diagonally dominant block of `dense` rows, then `single`
// decoupled rows: enough work per entry for supernodes, but little per
// supernode, which the factor takes simplicial.
std::vector<std::vector<double>> blockAndSingles(std::size_t dense, std::size_t single) {
    const std::size_t n = dense + single;
    std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) a[i][i] = 2.0 * static_cast<double>(n);
    for (std::size_t i = 0; i < dense; ++i)
        for (std::size_t j = 0; j < dense; ++j)
            if (i != j) a[i][j] = 1.0 / (1.0 + static_cast<double>(i + j));
    return a;
}

struct DefiniteCase {
    const char* name;
    kkt::LowerCcs matrix;
    bool definite;
};

void PrintTo(const DefiniteCase& c, std::ostream* os) { *os << c.name; }

class DefiniteMode : public ::testing::TestWithParam<DefiniteCase> {};

TEST_P(DefiniteMode, FactorsExactlyThePositiveDefiniteMatrices) {
    const DefiniteCase& c = GetParam();
    MA57_RealLDLFactor f;
    analyseDefinite(f, c.matrix);
    // The analysis forecasts before any values exist.
    EXPECT_GT(f.RINFO(2), 0.0);
    EXPECT_GE(f.INFO(9), c.matrix.n);
    if (!c.definite) {
        try {
            f.numericFactorization(c.matrix.pr.data());
            FAIL() << "factorised a matrix that is not positive definite";
        } catch (const IUserException& e) {
            EXPECT_EQ(e.identifier(), tooManyAttempts);
        }
        EXPECT_EQ(f.INFO(1), kNotPositiveDefinite);
        std::vector<double> b(static_cast<std::size_t>(c.matrix.n), 1.0), x(b.size());
        try {
            f.solve(b.data(), 1, x.data());
            FAIL() << "solved without factors";
        } catch (const IUserException& e) {
            EXPECT_EQ(e.identifier(), solveError);
        }
        return;
    }
    f.numericFactorization(c.matrix.pr.data());
    EXPECT_EQ(f.INFO(1), 0);
    EXPECT_EQ(f.INFO(24), 0);
    EXPECT_EQ(f.INFO(25), c.matrix.n);
    EXPECT_EQ(f.INFO(14), f.INFO(9));
    EXPECT_EQ(f.RINFO(4), f.RINFO(2));
    std::vector<double> b(static_cast<std::size_t>(c.matrix.n)), x(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = 1.0 + static_cast<double>(i % 7);
    f.solve(b.data(), 1, x.data());
    EXPECT_LE(residual(c.matrix, x, b), 1e-12 * 16.0);
    // The factors' own solve, without the object's refinement to hide its
    // errors, one right-hand side and several.
    f.ICNTL(9) = 0;
    f.solve(b.data(), 1, x.data());
    EXPECT_LE(residual(c.matrix, x, b), 1e-12 * 16.0);
    std::vector<double> b3, x3(3 * b.size());
    for (int k = 1; k <= 3; ++k)
        for (double v : b) b3.push_back(k * v);
    f.solve(b3.data(), 3, x3.data());
    for (std::size_t k = 0; k < 3; ++k) {
        const std::vector<double> bk(b3.begin() + k * b.size(), b3.begin() + (k + 1) * b.size());
        const std::vector<double> xk(x3.begin() + k * b.size(), x3.begin() + (k + 1) * b.size());
        EXPECT_LE(residual(c.matrix, xk, bk), 3e-12 * 16.0) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, DefiniteMode,
    ::testing::Values(
        DefiniteCase{"diagonal", lowerTriangle({{2, 0}, {0, 3}}), true},
        DefiniteCase{"tridiagonal", lowerTriangle({{4, 1, 0}, {1, 3, 1}, {0, 1, 2}}), true},
        DefiniteCase{"supernodalGrid", gridLaplacian(150, 0.0), true},
        DefiniteCase{"fewFlopsPerSupernode", lowerTriangle(blockAndSingles(80, 40)), true},
        DefiniteCase{"indefiniteGrid", gridLaplacian(40, -0.5), false},
        DefiniteCase{"saddle", lowerTriangle({{2, 0, 1}, {0, 2, 1}, {1, 1, 0}}, true), false},
        DefiniteCase{"negativeDefinite", lowerTriangle({{-2, 1}, {1, -3}}), false},
        DefiniteCase{"singularSemidefinite", lowerTriangle({{1, 1}, {1, 1}}), false},
        DefiniteCase{"zeroRow", lowerTriangle({{1, 0, 0}, {0, 0, 0}, {0, 0, 2}}, true), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefiniteMode, ARowThatDependsOnOthersToRoundingIsANullPivot) {
    // B B' + 1e-12 I for rows b0, b1 and b2 = b0 + b1: positive definite only
    // by the shift. One pivot is null; a solve of a consistent right-hand
    // side leaves its direction out and meets the others.
    const kkt::LowerCcs a = lowerTriangle({{2 + 1e-12, 1, 3}, {1, 2 + 1e-12, 3}, {3, 3, 6 + 1e-12}});
    MA57_RealLDLFactor f;
    analyseDefinite(f, a);
    f.numericFactorization(a.pr.data());
    EXPECT_EQ(f.INFO(25), 2);
    EXPECT_EQ(f.INFO(24), 0);
    const std::vector<double> b = {3.0, 3.0, 6.0};   // B B' (1, 1, 0)
    std::vector<double> x(3);
    f.solve(b.data(), 1, x.data());
    EXPECT_EQ(std::count(x.begin(), x.end(), 0.0), 1);
    EXPECT_LE(residual(a, x, b), 1e-9);
}

TEST(DefiniteMode, SumsRepeatedEntriesAndIgnoresTheUpperTriangle) {
    // [[3, 1], [1, 2]] given as 1 + 2 on the first diagonal and a stray upper entry.
    kkt::LowerCcs a;
    a.n = 2;
    a.ir = {0, 1, 0, 0, 1};
    a.pr = {1.0, 1.0, 2.0, 99.0, 2.0};
    a.jc = {0, 3, 5};
    MA57_RealLDLFactor f;
    analyseDefinite(f, a);
    f.numericFactorization(a.pr.data());
    std::vector<double> b = {4.0, 3.0}, x(2);
    f.solve(b.data(), 1, x.data());
    EXPECT_NEAR(x[0], 1.0, 1e-14);
    EXPECT_NEAR(x[1], 1.0, 1e-14);
}

TEST(DefiniteMode, PivotingIsChosenAtTheAnalysis) {
    // Set after the analysis, the control changes nothing until the next one.
    const kkt::LowerCcs saddle = lowerTriangle({{2, 0, 1}, {0, 2, 1}, {1, 1, 0}}, true);
    MA57_RealLDLFactor f;
    f.symbolicFactorization(saddle.ir.data(), saddle.jc.data(), saddle.n, saddle.nnz(), nullptr);
    f.ICNTL(7) = kPositiveDefinite;
    f.numericFactorization(saddle.pr.data());
    EXPECT_EQ(f.INFO(24), 1);
    analyseDefinite(f, saddle);
    EXPECT_THROW(f.numericFactorization(saddle.pr.data()), IUserException);
}

TEST(DefiniteMode, TheLibrarysSolverFailsThenRefactorsNewValues) {
    // The protocol is the indefinite one's: a matrix that is not positive
    // definite leaves state 3, new values in the same arrays factor again.
    kkt::LowerCcs a = gridLaplacian(12, -1.0);
    EqnSolverSparseLDL solver;
    solver.getFactor()->ICNTL(7) = kPositiveDefinite;
    solver.init(a.n, a.n, a.pr.data(), a.ir.data(), a.jc.data(), a.nnz());
    solver.symfactor();
    solver.factor();
    EXPECT_EQ(solver.getsolverState(), 3);
    for (std::int64_t j = 0; j < a.n; ++j) a.pr[a.jc[j]] = 5.0;   // the diagonal
    solver.factor();
    ASSERT_TRUE(solver.factorSuccessful());
    std::int64_t rank = 0, negative = -1;
    solver.rank(rank);
    solver.numNegEigenValues(negative);
    EXPECT_EQ(rank, a.n);
    EXPECT_EQ(negative, 0);
    dorvhost::HostScope scope;
    OPTMatrix<double> rhs(static_cast<std::uint64_t>(a.n), 1, false), x(static_cast<std::uint64_t>(a.n), 1, false);
    std::vector<double> b(static_cast<std::size_t>(a.n), 1.0);
    std::copy(b.begin(), b.end(), rhs.getRealValues());
    solver.solve(x, rhs, 1);
    std::vector<double> got(x.getRealValues(), x.getRealValues() + a.n);
    EXPECT_LE(residual(a, got, b), 1e-13);
}

// The 7-point Laplacian of a k-by-k-by-k grid: minimum degree fills it so
// much that the analysis takes nested dissection, unless ICNTL(6) = 2 asks
// for minimum degree alone (a quicker analysis, whose forecast can only be
// the larger).
kkt::LowerCcs cubeLaplacian(std::int64_t k) {
    kkt::LowerCcs a;
    a.n = k * k * k;
    for (std::int64_t j = 0; j < a.n; ++j) {
        a.ir.push_back(j);
        a.pr.push_back(6.5);
        for (std::int64_t step : {std::int64_t{1}, k, k * k})
            if ((j / step) % k + 1 < k) a.ir.push_back(j + step), a.pr.push_back(-1.0);
        a.jc.push_back(a.nnz());
    }
    return a;
}

TEST(DefiniteMode, OrdersByMinimumDegreeAloneWhenAsked) {
    const kkt::LowerCcs a = cubeLaplacian(28);
    MA57_RealLDLFactor automatic, minimumDegree;
    analyseDefinite(automatic, a);
    minimumDegree.ICNTL(6) = 2;
    analyseDefinite(minimumDegree, a);
    EXPECT_STREQ(dorvhost::factorReport(automatic).orderingLabel, "metis");
    EXPECT_STREQ(dorvhost::factorReport(minimumDegree).orderingLabel, "amd");
    EXPECT_GT(minimumDegree.RINFO(2), automatic.RINFO(2));
}

TEST(DefiniteMode, AStopRequestEndsTheFactorisation) {
    const kkt::LowerCcs a = gridLaplacian(10, 0.0);
    MA57_RealLDLFactor f;
    analyseDefinite(f, a);
    {
        const dorvhost::FactorStop stop([] { return true; });
        try {
            f.numericFactorization(a.pr.data());
            FAIL() << "not stopped";
        } catch (const IUserException& e) {
            EXPECT_EQ(e.identifier(), stopped);
        }
    }
    f.numericFactorization(a.pr.data());
    EXPECT_EQ(f.INFO(25), a.n);
    EXPECT_STRNE(dorvhost::factorReport(f).orderingLabel, "none");
}

}  // namespace
