// Every KKT matrix of the shared data through EqnSolverSparseLDL: inertia of
// the quasi-definite ones, rank of the singular interior-point ones, and the
// backward error of a solve wherever the rank is full.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "dorvutil/eqnsolvers.h"
#include "kkt_matrix.h"
#include "mmio.h"
#include "testdata.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> kktNames() {
    std::vector<std::string> names;
    fs::path dir = fs::path(dorvtest::sharedDataDir()) / "kkt";
    if (!fs::is_directory(dir)) return {"none"};
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".mtx") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Rows of A and size of P of the QP the KKT matrix comes from.
std::pair<std::int64_t, std::int64_t> qpSizes(const std::string& kktName) {
    std::string qp = kktName.substr(0, kktName.rfind('-'));
    mmio::Coordinate a = mmio::readCoordinate(dorvtest::sharedDataDir() + "/qp/" + qp + "/A.mtx");
    return {a.cols, a.rows};
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The three families that take seconds each; they run when DORV_LARGE_TESTS
// is set (and in the kkt-factor tool and the benchmark).
bool isLarge(const std::string& name) {
    for (const char* family : {"CONT-201-", "CVXQP3_L-", "AUG2DCQP-"})
        if (name.rfind(family, 0) == 0) return true;
    return false;
}

// Init, symbolic and numeric factorisation of a matrix from the data set.
void factorFresh(EqnSolverSparseLDL& solver, kkt::LowerCcs& a) {
    solver.init(a.n, a.n, a.pr.data(), a.ir.data(), a.jc.data(), a.nnz());
    solver.symfactor();
    solver.factor();
}

// Two right-hand sides in one solve, A*1 and A*(1, 2, ..., n)/n, solved to a
// backward error of at most 1e-12.
void expectAccurateSolves(EqnSolverSparseLDL& solver, const kkt::LowerCcs& a) {
    const std::uint64_t n = static_cast<std::uint64_t>(a.n);
    OPTMatrix<double> b(n, 2, false), x(n, 2, false);
    for (std::uint64_t c = 0; c < 2; ++c) {
        std::vector<double> x0(n);
        for (std::uint64_t i = 0; i < n; ++i)
            x0[i] = c == 0 ? 1.0 : static_cast<double>(i + 1) / static_cast<double>(n);
        std::vector<double> bc = kkt::symmetricTimes(a, x0);
        std::copy(bc.begin(), bc.end(), b.getRealValues() + c * n);
    }
    solver.solve(x, b, 2);
    EXPECT_EQ(solver.getSolveErrorCode(), 0);
    EXPECT_LE(kkt::backwardError(a, x.getRealValues(), b.getRealValues(), 2), 1e-12);
}

class KktMatrix : public ::testing::TestWithParam<std::string> {};

TEST_P(KktMatrix, FactorsWithTheExpectedInertiaAndSolvesAccurately) {
    if (!dorvtest::haveSharedData()) GTEST_SKIP() << "no shared data";
    const std::string name = GetParam();
    if (isLarge(name) && !std::getenv("DORV_LARGE_TESTS")) GTEST_SKIP() << "large; set DORV_LARGE_TESTS";
    kkt::LowerCcs a = kkt::readLowerTriangle(dorvtest::sharedDataDir() + "/kkt/" + name + ".mtx");

    EqnSolverSparseLDL solver;
    factorFresh(solver, a);
    ASSERT_EQ(solver.getsolverState(), IEqnSolver::numericFactored);
    std::int64_t rank = 0, neg = 0;
    solver.rank(rank);
    solver.numNegEigenValues(neg);

    if (endsWith(name, "-qd")) {
        auto [n, m] = qpSizes(name);
        ASSERT_EQ(n + m, a.n);
        EXPECT_EQ(rank, a.n);
        EXPECT_EQ(neg, m);
    }
    // Dependent equality rows (known in the data set): rank-deficient, not a failure.
    if (name == "QSHIP12L-ipm" || name == "QSHELL-ipm") {
        EXPECT_LT(rank, a.n);
    }

    if (rank == a.n) expectAccurateSolves(solver, a);

    // An interior-point method refactors new values on the same analysis:
    // the diagonal changes by up to 100x either way.
    std::uint64_t state = 12345;
    for (std::int64_t j = 0; j < a.n; ++j) {
        std::int64_t p = a.jc[j];
        if (p < a.jc[j + 1] && a.ir[p] == j) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            a.pr[p] *= std::pow(10.0, static_cast<double>(state >> 11) / 9007199254740992.0 * 4.0 - 2.0);
        }
    }
    solver.factor();
    ASSERT_EQ(solver.getsolverState(), IEqnSolver::numericFactored);
    solver.rank(rank);
    if (rank == a.n) expectAccurateSolves(solver, a);
}

// The ordering is chosen from MUMPS's statistics, never from timings, and
// Scotch is seeded: the same matrix gets the same factors in every run and
// under any load, and with them the same null pivots.
TEST(KktMatrixFactors, AreTheSameEveryTime) {
    if (!dorvtest::haveSharedData()) GTEST_SKIP() << "no shared data";
    // Scotch's nested dissection wins on QSHIP12L; QSHELL has one null pivot.
    for (const char* name : {"QSHIP12L-ipm", "QSHELL-ipm"}) {
        SCOPED_TRACE(name);
        kkt::LowerCcs a = kkt::readLowerTriangle(dorvtest::sharedDataDir() + "/kkt/" + name + ".mtx");
        std::int64_t firstRank = -1, firstNnzL = -1;
        double firstFlops = -1;
        for (int run = 0; run < 2; ++run) {
            EqnSolverSparseLDL solver;
            factorFresh(solver, a);
            ASSERT_EQ(solver.getsolverState(), IEqnSolver::numericFactored);
            std::int64_t rank = 0, nnzL = 0;
            double flops = 0;
            solver.rank(rank);
            solver.getNnzL(nnzL);
            solver.getFlops(flops);
            EXPECT_LT(rank, a.n);
            if (run == 0) {
                firstRank = rank;
                firstNnzL = nnzL;
                firstFlops = flops;
            }
            EXPECT_EQ(rank, firstRank);
            EXPECT_EQ(nnzL, firstNnzL);
            EXPECT_EQ(flops, firstFlops);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SharedData, KktMatrix, ::testing::ValuesIn(kktNames()),
                         [](const auto& info) {
                             std::string s = info.param;
                             for (char& c : s)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return s;
                         });

}  // namespace
