// createTridiagSparseTriplet: the triplets written for each order and base,
// and that they describe the symmetric tridiagonal matrix.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ccs_checks.h"
#include "dorvhost/host.h"
#include "dorvutil/sparse.h"
#include "testdata.h"

namespace {

struct Triplet {
    std::int64_t row, col;
    double value;
    // Exact comparison of the values is fine, as 3 and -1 have exact double representations.
    bool operator==(const Triplet& o) const { return row == o.row && col == o.col && value == o.value; }
};

// Lets gtest print the triplets themselves when two lists differ.
std::ostream& operator<<(std::ostream& os, const Triplet& t) {
    return os << "(" << t.row << "," << t.col << "," << t.value << ")";
}

// Runs the builder on arrays with room to spare, so a write past 3n - 2 shows
// up as a changed sentinel.
std::vector<Triplet> build(std::uint64_t n, bool zeroBased) {
    // Leaves four spare places beyond the 3n - 2 triplets, or two when n is 0. The filler -7 can
    // be neither a valid index nor one of the matrix values.
    const std::size_t room = 3 * n + 2;
    std::vector<std::int64_t> row(room, -7), col(room, -7);
    std::vector<double> value(room, -7.0);
    createTridiagSparseTriplet(n, row.data(), col.data(), value.data(), zeroBased);
    std::vector<Triplet> written;
    std::size_t k = 0;
    // The first untouched row index marks the end of the output. From there on all three arrays
    // must still hold the filler, so a stray write to just one of them is found as well.
    for (; k < room && row[k] != -7; ++k) written.push_back({row[k], col[k], value[k]});
    for (; k < room; ++k) EXPECT_TRUE(row[k] == -7 && col[k] == -7 && value[k] == -7.0) << "written past " << k;
    return written;
}

TEST(TridiagTriplet, WritesRowMajorTripletsForEachOrder) {
    EXPECT_EQ(build(0, true), std::vector<Triplet>{});
    EXPECT_EQ(build(1, true), (std::vector<Triplet>{{0, 0, 3}}));
    EXPECT_EQ(build(2, true), (std::vector<Triplet>{{0, 0, 3}, {0, 1, -1}, {1, 0, -1}, {1, 1, 3}}));
    EXPECT_EQ(build(3, true),
              (std::vector<Triplet>{{0, 0, 3}, {0, 1, -1}, {1, 0, -1}, {1, 1, 3}, {1, 2, -1}, {2, 1, -1}, {2, 2, 3}}));
    EXPECT_EQ(build(2, false), (std::vector<Triplet>{{1, 1, 3}, {1, 2, -1}, {2, 1, -1}, {2, 2, 3}}));
    // 3 * 40 - 2 = 118: one diagonal entry per row and two neighbours, less the two missing at the
    // ends.
    EXPECT_EQ(build(40, false).size(), 118u);
}

// Read with rows and columns exchanged, the triplets are in column-major
// order and convert directly to the tridiagonal matrix.
TEST(TridiagTriplet, ConvertsWithRolesExchanged) {
    dorvhost::HostScope scope;
    for (bool zeroBased : {true, false}) {
        const std::uint64_t n = 6, nnz = 3 * n - 2;
        std::vector<std::int64_t> row(nnz), col(nnz);
        std::vector<double> value(nnz);
        createTridiagSparseTriplet(n, row.data(), col.data(), value.data(), zeroBased);
        // The builder writes row by row while tripletToCCS takes entries column by column, so the
        // index arrays trade places. This yields the transpose, which for a symmetric matrix is
        // the matrix itself.
        sparsetest::Ccs s =
            sparsetest::readCcs(tripletToCCS(col.data(), row.data(), value.data(), nnz, n, n, zeroBased));
        ASSERT_EQ(s.jc.size(), n + 1);
        for (std::uint64_t j = 0; j < n; ++j) {
            for (hxIndex p = s.jc[j]; p < s.jc[j + 1]; ++p) {
                const std::int64_t offset = s.ir[p] - static_cast<std::int64_t>(j);
                EXPECT_TRUE(offset >= -1 && offset <= 1);
                EXPECT_EQ(s.pr[p], offset == 0 ? 3.0 : -1.0);
            }
            // The first and last columns have one neighbour, the others two. For n = 6 that makes
            // 2 * 2 + 4 * 3 = 16 entries, the nnz above.
            EXPECT_EQ(s.jc[j + 1] - s.jc[j], (j == 0 || j == n - 1) ? 2 : 3);
        }
    }
}

TEST(TridiagTriplet, RefusesNullArrays) {
    dorvhost::ConsoleCapture console;
    std::int64_t index[1];
    // Only the value array is null, so one missing array has to be enough for the refusal.
    EXPECT_HOST_ERROR(createTridiagSparseTriplet(1, index, index, nullptr, true), "dorv:dorvQelError:unhandledError",
                      "createTridiagSparseTriplet: a triplet array is null.");
    // Order 0 has no triplets to write, so null arrays are accepted.
    createTridiagSparseTriplet(0, nullptr, nullptr, nullptr, true);
}

}  // namespace
