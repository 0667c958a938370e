// The normal equations against the augmented system they stand for: the
// solution of [H C'; C -Dc][x; w] = [b; t], whatever the mix of sparse and
// dense columns, columns fixed by one-entry rows, free columns, empty rows
// and columns, and weights spread over 8 orders.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <random>
#include <vector>

#include "dorvhost/host.h"
#include "normal_equations.h"

namespace {

struct Shape {
    const char* name;
    std::int64_t n, m;
    double density;               // of the ordinary columns
    std::int64_t denseColumns;    // full columns among them
    double hSpread;               // log10 range of H's entries around 1
    bool emptyRow;                // row 0 has no entries
    std::int64_t fixedColumns = 0;   // after the dense ones: each gets a one-entry row of its own, H = 1e-10
    std::int64_t freeColumns = 0;    // after those: H = 1e-10, no row of their own
};

constexpr double kRegularisation = 1e-10;

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

// A KKT matrix's pattern as the KKT system lays it out: each of the n
// primal columns its diagonal first, then its constraint entries (rows n + r);
// then one diagonal per constraint row.
struct Kkt {
    std::int64_t n = 0, m = 0;
    std::vector<std::int64_t> jc{0}, ir;
    std::vector<double> pr;
    Eigen::MatrixXd C;
};

Kkt kktOf(const Eigen::MatrixXd& C) {
    Kkt k;
    k.n = C.cols();
    k.m = C.rows();
    k.C = C;
    for (std::int64_t j = 0; j < k.n; ++j) {
        k.ir.push_back(j);
        k.pr.push_back(0.0);
        for (std::int64_t r = 0; r < k.m; ++r)
            if (C(r, j) != 0.0) k.ir.push_back(k.n + r), k.pr.push_back(C(r, j));
        k.jc.push_back(static_cast<std::int64_t>(k.ir.size()));
    }
    for (std::int64_t r = 0; r < k.m; ++r) {
        k.ir.push_back(k.n + r);
        k.pr.push_back(0.0);
        k.jc.push_back(static_cast<std::int64_t>(k.ir.size()));
    }
    return k;
}

Kkt randomKkt(const Shape& s, std::mt19937& rng) {
    Eigen::MatrixXd C = Eigen::MatrixXd::Zero(s.m + s.fixedColumns, s.n);
    std::uniform_real_distribution<double> value(-2.0, 2.0), unit(0.0, 1.0);
    for (std::int64_t j = 0; j < s.n; ++j) {
        const bool dense = j < s.denseColumns;
        for (std::int64_t r = s.emptyRow ? 1 : 0; r < s.m; ++r)
            if (dense || unit(rng) < s.density) C(r, j) = value(rng);
    }
    for (std::int64_t f = 0; f < s.fixedColumns; ++f) C(s.m + f, s.denseColumns + f) = 1.0 + unit(rng);
    return kktOf(C);
}

class NormalEquationsSolve : public ::testing::TestWithParam<Shape> {};

TEST_P(NormalEquationsSolve, SolvesTheAugmentedSystem) {
    const Shape& s = GetParam();
    std::mt19937 rng(7);
    const Kkt k = randomKkt(s, rng);
    std::uniform_real_distribution<double> unit(0.0, 1.0), value(-1.0, 1.0);
    std::vector<double> h(k.n), dc(k.m);
    std::vector<char> free(k.n, 0);
    for (double& v : h) v = std::pow(10.0, s.hSpread * (unit(rng) - 0.5));
    for (double& v : dc) v = 1e-3 + unit(rng);
    for (std::int64_t f = 0; f < s.fixedColumns; ++f) h[s.denseColumns + f] = kRegularisation, dc[s.m + f] = 0.0;
    for (std::int64_t f = 0; f < s.freeColumns; ++f) {
        const std::int64_t j = s.denseColumns + s.fixedColumns + f;
        h[j] = kRegularisation;
        free[j] = 1;
    }
    dorvhost::HostScope scope;
    dorvqp::NormalEquations normal(k.n, k.m, k.jc, k.ir, k.pr, free);
    normal.findDependentRows(std::vector<char>(static_cast<std::size_t>(k.m), 0));
    // Free columns without entries need nothing apart.
    std::int64_t apart = s.denseColumns;
    for (std::int64_t j = 0; j < k.n; ++j) apart += free[j] && k.C.col(j).cwiseAbs().sum() > 0.0;
    EXPECT_EQ(normal.apartColumns(), apart);
    EXPECT_GT(normal.forecastCost(8.0), 0.0);
    ASSERT_TRUE(normal.factor(h.data(), dc.data(), 0.0));

    Eigen::MatrixXd K = Eigen::MatrixXd::Zero(k.n + k.m, k.n + k.m);
    K.topLeftCorner(k.n, k.n) = Eigen::Map<Eigen::VectorXd>(h.data(), k.n).asDiagonal();
    K.topRightCorner(k.n, k.m) = k.C.transpose();
    K.bottomLeftCorner(k.m, k.n) = k.C;
    K.bottomRightCorner(k.m, k.m) = -Eigen::Map<Eigen::VectorXd>(dc.data(), k.m).asDiagonal().toDenseMatrix();
    Eigen::VectorXd rhs(k.n + k.m);
    for (Eigen::Index i = 0; i < rhs.size(); ++i) rhs(i) = value(rng);
    std::vector<double> v(rhs.data(), rhs.data() + rhs.size());
    normal.solve(v);
    const Eigen::VectorXd got = Eigen::Map<Eigen::VectorXd>(v.data(), rhs.size());
    const Eigen::VectorXd exact = K.fullPivLu().solve(rhs);
    // Each entry against its own size (a free column's x is of size 1/h).
    for (Eigen::Index i = 0; i < rhs.size(); ++i)
        EXPECT_NEAR(got(i), exact(i), 1e-8 * (1.0 + std::fabs(exact(i)))) << (i < k.n ? "x " : "w ") << i;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, NormalEquationsSolve,
    ::testing::Values(Shape{"wide", 60, 12, 0.3, 0, 2.0, false},
                      Shape{"square", 25, 25, 0.15, 0, 2.0, false},
                      Shape{"denseColumns", 400, 60, 0.004, 3, 2.0, false},
                      Shape{"emptyRowAndColumns", 40, 15, 0.05, 0, 2.0, true},
                      Shape{"weightsOverEightOrders", 80, 20, 0.2, 0, 8.0, false},
                      Shape{"denseColumnsAndWideWeights", 400, 60, 0.004, 2, 8.0, false},
                      Shape{"fixedColumns", 60, 12, 0.3, 0, 2.0, false, 5, 0},
                      Shape{"freeColumns", 60, 12, 0.3, 0, 2.0, false, 0, 4},
                      Shape{"oneFreeColumn", 60, 12, 0.3, 0, 2.0, false, 0, 1},
                      Shape{"everyKindOfColumn", 400, 60, 0.004, 2, 4.0, true, 6, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NormalEquations, LeavesOutTheEqualityRowsThatDependOnOthers) {
    // Row 1 repeats row 0 and row 3 is row 0 plus row 2: as equalities two of
    // them are left out, and a consistent system is solved exactly without
    // them; as inequalities (a positive Dc of their own) none is.
    Eigen::MatrixXd C(4, 4);
    C << 1, 2, 0, 0,
         1, 2, 0, 0,
         0, 1, 1, 3,
         1, 3, 1, 3;
    const Kkt k = kktOf(C);
    const std::vector<char> none(4, 0);
    dorvhost::HostScope scope;
    dorvqp::NormalEquations inequalities(k.n, k.m, k.jc, k.ir, k.pr, none);
    inequalities.findDependentRows(none);
    EXPECT_EQ(inequalities.dependentRows(), 0);
    dorvqp::NormalEquations normal(k.n, k.m, k.jc, k.ir, k.pr, none);
    normal.findDependentRows(std::vector<char>(4, 1));
    EXPECT_EQ(normal.dependentRows(), 2);
    const std::vector<double> h = {1.0, 2.0, 0.5, 1.0}, dc(4, 0.0);
    ASSERT_TRUE(normal.factor(h.data(), dc.data(), 0.0));
    // b = H x0 + C' w0 and t = C x0 for x0 = (1, -1, 2, 0.5), w0 = (1, 0, -1, 0).
    const Eigen::VectorXd x0 = (Eigen::VectorXd(4) << 1, -1, 2, 0.5).finished();
    const Eigen::VectorXd w0 = (Eigen::VectorXd(4) << 1, 0, -1, 0).finished();
    const Eigen::VectorXd hx = Eigen::Map<const Eigen::VectorXd>(h.data(), 4).cwiseProduct(x0);
    const Eigen::VectorXd b = hx + C.transpose() * w0, t = C * x0;
    std::vector<double> v(8);
    for (int i = 0; i < 4; ++i) v[i] = b(i), v[4 + i] = t(i);
    normal.solve(v);
    const Eigen::VectorXd x = Eigen::Map<Eigen::VectorXd>(v.data(), 4), w = Eigen::Map<Eigen::VectorXd>(v.data() + 4, 4);
    EXPECT_LE((Eigen::Map<const Eigen::VectorXd>(h.data(), 4).cwiseProduct(x) + C.transpose() * w - b).cwiseAbs().maxCoeff(), 1e-12);
    EXPECT_LE((C * x - t).cwiseAbs().maxCoeff(), 1e-12);
    EXPECT_EQ((w.array() == 0.0).count(), 2);
}

}  // namespace
