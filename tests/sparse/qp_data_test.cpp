// Every constraint matrix of the QP test set, converted from its triplets and
// (where m*n is at most 1e7) from its dense form, must equal the
// compressed-column matrix Eigen builds from the same triplets.
#include <gtest/gtest.h>

#include <Eigen/SparseCore>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ccs_checks.h"
#include "dorvhost/host.h"
#include "dorvutil/sparse.h"
#include "mmio.h"
#include "testdata.h"

namespace {

using Reference = Eigen::SparseMatrix<double, Eigen::ColMajor, std::int64_t>;

// Eigen adds up duplicate triplets, whereas tripletToCCS stores each one, so the comparison only
// works for data without duplicates.
Reference eigenFromTriplets(const mmio::Coordinate& a) {
    std::vector<Eigen::Triplet<double, std::int64_t>> triplets;
    triplets.reserve(a.value.size());
    for (std::size_t k = 0; k < a.value.size(); ++k) triplets.emplace_back(a.row[k], a.col[k], a.value[k]);
    Reference m(a.rows, a.cols);
    m.setFromTriplets(triplets.begin(), triplets.end());
    // Compressed form leaves no gaps between columns; expectSame() depends on that when it reads
    // nonZeros() entries in one run.
    m.makeCompressed();
    return m;
}

// Whole arrays at once: one message for a mismatch instead of one per entry.
void expectSame(const hxArray* converted, const Reference& expected) {
    sparsetest::Ccs s = sparsetest::readCcs(converted);
    // The sizes must agree before raw pointers are used. A failed assertion leaves only this
    // function, so the calling test goes on to the next check.
    ASSERT_EQ(s.rows, static_cast<hxSize>(expected.rows()));
    ASSERT_EQ(s.cols, static_cast<hxSize>(expected.cols()));
    const std::int64_t* outer = expected.outerIndexPtr();
    // The four-iterator form of std::equal compares the lengths too, so missing or surplus
    // elements count as a difference.
    EXPECT_TRUE(std::equal(s.jc.begin(), s.jc.end(), outer, outer + expected.cols() + 1)) << "column starts differ";
    const std::int64_t* inner = expected.innerIndexPtr();
    EXPECT_TRUE(std::equal(s.ir.begin(), s.ir.end(), inner, inner + expected.nonZeros())) << "row indices differ";
    const double* values = expected.valuePtr();
    EXPECT_TRUE(std::equal(s.pr.begin(), s.pr.end(), values, values + expected.nonZeros())) << "values differ";
}

// Columns may not decrease, and rows must strictly increase within a column, so a repeated
// position also gives false. Lists with no or one triplet are in order.
bool columnMajor(const mmio::Coordinate& a) {
    for (std::size_t k = 1; k < a.value.size(); ++k)
        if (a.col[k - 1] > a.col[k] || (a.col[k - 1] == a.col[k] && a.row[k - 1] >= a.row[k])) return false;
    return true;
}

std::vector<std::filesystem::path> constraintMatrices() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dorvtest::sharedDataDir() + "/qp"))
        if (std::filesystem::exists(entry.path() / "A.mtx")) files.push_back(entry.path() / "A.mtx");
    // Directory order is unspecified. Sorting gives each file a fixed position, and with it a
    // fixed index base, from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(SparseQpData, ConstraintMatricesConvertLikeEigen) {
    if (!dorvtest::haveSharedData()) GTEST_SKIP() << "no ../shared/data";
    const std::vector<std::filesystem::path> files = constraintMatrices();
    ASSERT_FALSE(files.empty());
    std::size_t denseChecked = 0;
    for (std::size_t f = 0; f < files.size(); ++f) {
        SCOPED_TRACE(files[f].string());
        mmio::Coordinate a = mmio::readCoordinate(files[f].string());
        if (!columnMajor(a)) mmio::sortColumnMajor(a);
        // Built before the shift below, because Eigen expects zero-based indices.
        const Reference expected = eigenFromTriplets(a);
        dorvhost::HostScope scope;

        // Alternate the index base from file to file.
        const bool zeroBased = f % 2 == 0;
        if (!zeroBased) {
            for (auto& r : a.row) ++r;
            for (auto& c : a.col) ++c;
        }
        // The number of columns is passed before the number of rows.
        expectSame(tripletToCCS(a.row.data(), a.col.data(), a.value.data(), a.value.size(),
                                static_cast<std::uint64_t>(a.cols), static_cast<std::uint64_t>(a.rows), zeroBased),
                   expected);

        // Computed in double so that a large product cannot overflow an integer. At the limit of
        // 1e7 cells the dense copy takes about 80 MB.
        const double cells = static_cast<double>(a.rows) * static_cast<double>(a.cols);
        if (cells > 1e7) continue;
        hxArray* full = hxCreateNumericMatrix_730(a.rows, a.cols, hxDOUBLE_CLASS, hxREAL);
        const std::int64_t base = zeroBased ? 0 : 1;
        // Removes the base again to find the column-major cell. With 3 rows and one-based indices,
        // row 2 and column 2 give 1 * 3 + 1 = 4.
        for (std::size_t k = 0; k < a.value.size(); ++k)
            hxGetPr(full)[(a.col[k] - base) * a.rows + (a.row[k] - base)] = a.value[k];
        hxArray* sparse = nullptr;
        fullToSparseKX(full, &sparse);
        hxDestroyArray(full);
        // The dense route drops explicit zeros; the triplet route keeps them.
        Reference nonzero = expected;
        // prune() keeps the entries for which the function returns true, here the nonzero ones.
        nonzero.prune([](std::int64_t, std::int64_t, double v) { return v != 0.0; });
        expectSame(sparse, nonzero);
        ++denseChecked;
    }
    // Fails if every matrix was too large for the dense route, which would otherwise go unnoticed.
    EXPECT_GT(denseChecked, 0u);
}

}  // namespace
