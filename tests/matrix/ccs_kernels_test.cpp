// ccsTimesVector and ccsTransposeTimesVector: hand-made cases, then real
// matrices against Eigen's sparse products.
#include <Eigen/SparseCore>

#include <cmath>
#include <cstdint>
#include <vector>

#include "matrix_fixture.h"
#include "testdata.h"

namespace {

// A 3-by-2 matrix (0,0) = 1, (2,0) = 4, (1,1) = 2, plus a 3-by-3 variant with
// an all-zero middle column and an empty middle row.
const std::vector<double> pr = {1, 4, 2};
// Column j owns the slots jc[j] up to but not including jc[j + 1] of pr and ir. With jc = {0, 2,
// 3}, slots 0 and 1 are column 0 (rows 0 and 2) and slot 2 is column 1 (row 1).
const std::vector<std::uint64_t> ir = {0, 2, 1};
const std::vector<std::uint64_t> jc = {0, 2, 3};
// The repeated 2 leaves column 1 empty and moves the last entry to column 2, giving (0,0) = 1,
// (2,0) = 4, (1,2) = 2. For x = {1, 2, 3} the transposed product is 1*1 + 4*3 = 13, then 0, then
// 2*2 = 4.
const std::vector<std::uint64_t> jcZeroColumn = {0, 2, 2, 3};
// Used with jc, this puts the 2 at (2,1), so row 1 has no entry and row 2 sums to 4 + 2 = 6.
const std::vector<std::uint64_t> irZeroRow = {0, 2, 2};

TEST(CcsKernels, HandMadeProducts) {
    struct Case {
        const char* name;
        bool transposed;
        const std::vector<std::uint64_t>& ir;
        const std::vector<std::uint64_t>& jc;
        std::uint64_t m, n;
        std::vector<double> x, expected;
    };
    const Case cases[] = {
        {"A*x", false, ir, jc, 3, 2, {1, 10}, {1, 20, 4}},
        {"A'*x", true, ir, jc, 3, 2, {1, 1, 1}, {5, 2}},
        {"zero column, A'*x", true, ir, jcZeroColumn, 3, 3, {1, 2, 3}, {13, 0, 4}},
        {"zero column, A*x", false, ir, jcZeroColumn, 3, 3, {1, 100, 2}, {1, 4, 4}},
        {"empty row comes out exactly 0", false, irZeroRow, jc, 3, 2, {1, 1}, {1, 0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // NaN survives addition and compares unequal to everything, so a kernel that accumulated
        // into y without clearing it, or skipped an empty row, would fail the comparison.
        std::vector<double> y(c.expected.size(), std::nan(""));   // stale values must go
        if (c.transposed)
            ccsTransposeTimesVector(y.data(), pr.data(), c.ir.data(), c.jc.data(), c.m, c.n, c.x.data());
        else
            ccsTimesVector(y.data(), pr.data(), c.ir.data(), c.jc.data(), c.m, c.n, c.x.data());
        // Exact comparison works because the operands and sums are small integers, which doubles
        // hold exactly.
        EXPECT_EQ(y, c.expected);
    }
}

TEST(CcsKernels, EmptyShapesWriteNothing) {
    const std::vector<std::uint64_t> emptyStarts = {0, 0, 0};
    const double x[] = {1, 2};
    double y = 7.0;
    // The result has no rows, so the 7.0 must survive. The starts are all zero, so there is no
    // entry to fetch through the null value and row pointers.
    ccsTimesVector(&y, nullptr, nullptr, emptyStarts.data(), 0, 2, x);   // 0-by-2
    EXPECT_EQ(y, 7.0);
    ccsTransposeTimesVector(&y, nullptr, nullptr, emptyStarts.data(), 2, 0, x);   // 2-by-0
    EXPECT_EQ(y, 7.0);
}

TEST(CcsKernels, RealMatricesAgreeWithEigen) {
    if (!dorvtest::haveSharedData()) GTEST_SKIP() << "no ../shared/data";
    for (const char* file : {"qp/QSCORPIO/A.mtx", "kkt/QPCBOEI1-qd.mtx"}) {
        SCOPED_TRACE(file);
        dorvhost::HostScope call;
        hxArray* a = dorvtest::sparseArrayFromFile(dorvtest::sharedDataDir() + "/" + file);
        const std::uint64_t m = hxGetM(a), n = hxGetN(a);
        // The kernels take unsigned indices while Eigen's map below takes the host's signed ones.
        // Reading the same memory through the unsigned counterpart of a signed type is allowed by
        // the aliasing rules.
        const auto* irs = reinterpret_cast<const std::uint64_t*>(hxGetIr(a));
        const auto* jcs = reinterpret_cast<const std::uint64_t*>(hxGetJc(a));
        // The last column start is the number of stored entries, whatever capacity the array was
        // allocated with.
        const auto nnz = static_cast<Eigen::Index>(jcs[n]);
        const Eigen::Map<const Eigen::SparseMatrix<double, Eigen::ColMajor, std::int64_t>> eigen(
            static_cast<Eigen::Index>(m), static_cast<Eigen::Index>(n), nnz,
            hxGetJc(a), hxGetIr(a), hxGetPr(a));

        // The entries of each vector differ, so picking the wrong row or column changes the sums
        // instead of going unnoticed.
        const Eigen::VectorXd xn = Eigen::VectorXd::LinSpaced(static_cast<Eigen::Index>(n), -1.0, 2.0);
        const Eigen::VectorXd xm = Eigen::VectorXd::LinSpaced(static_cast<Eigen::Index>(m), 3.0, -0.5);
        Eigen::VectorXd y(static_cast<Eigen::Index>(m)), yt(static_cast<Eigen::Index>(n));
        ccsTimesVector(y.data(), hxGetPr(a), irs, jcs, m, n, xn.data());
        ccsTransposeTimesVector(yt.data(), hxGetPr(a), irs, jcs, m, n, xm.data());
        const Eigen::VectorXd expected = eigen * xn;
        const Eigen::VectorXd expectedT = eigen.transpose() * xm;
        // Rounding may differ with the order of summation, hence a tolerance. The added 1.0 keeps
        // the bound usable when the expected norm is near zero.
        EXPECT_LE((y - expected).norm(), 1e-12 * (1.0 + expected.norm()));
        EXPECT_LE((yt - expectedT).norm(), 1e-12 * (1.0 + expectedT.norm()));
    }
}

}  // namespace
