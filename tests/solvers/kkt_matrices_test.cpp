// Every KKT matrix of the shared data through EqnSolverSparseLDL: inertia of
// the quasi-definite ones, rank of the singular interior-point ones, and the
// backward error of a solve wherever the rank is full.
#include <gtest/gtest.h>

#include <algorithm>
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

class KktMatrix : public ::testing::TestWithParam<std::string> {};

TEST_P(KktMatrix, FactorsWithTheExpectedInertiaAndSolvesAccurately) {
    if (!dorvtest::haveSharedData()) GTEST_SKIP() << "no shared data";
    const std::string name = GetParam();
    if (isLarge(name) && !std::getenv("DORV_LARGE_TESTS")) GTEST_SKIP() << "large; set DORV_LARGE_TESTS";
    kkt::LowerCcs a = kkt::readLowerTriangle(dorvtest::sharedDataDir() + "/kkt/" + name + ".mtx");

    EqnSolverSparseLDL solver;
    solver.init(a.n, a.n, a.pr.data(), a.ir.data(), a.jc.data(), a.nnz());
    solver.symfactor();
    solver.factor();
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

    if (rank == a.n) {
        // Two right-hand sides in one solve: A*1 and A*(1, 2, ..., n)/n.
        const std::uint64_t n = static_cast<std::uint64_t>(a.n);
        std::vector<double> x0(2 * n);
        for (std::uint64_t i = 0; i < n; ++i) {
            x0[i] = 1.0;
            x0[n + i] = static_cast<double>(i + 1) / static_cast<double>(n);
        }
        OPTMatrix<double> b(n, 2, false), x(n, 2, false);
        for (int c = 0; c < 2; ++c) {
            std::vector<double> bc = kkt::symmetricTimes(a, std::vector<double>(x0.begin() + c * n, x0.begin() + (c + 1) * n));
            std::copy(bc.begin(), bc.end(), b.getRealValues() + c * n);
        }
        solver.solve(x, b, 2);
        EXPECT_EQ(solver.getSolveErrorCode(), 0);
        EXPECT_LE(kkt::backwardError(a, x.getRealValues(), b.getRealValues(), 2), 1e-12);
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
