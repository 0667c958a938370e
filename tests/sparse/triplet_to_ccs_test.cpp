// tripletToCCS: both index bases, empty columns, indices outside the matrix,
// input out of column-major order, and host failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ccs_checks.h"
#include "dorvhost/host.h"
#include "dorvutil/sparse.h"
#include "hxarray.h"
#include "testdata.h"

namespace {

using sparsetest::Ccs;
using sparsetest::readCcs;

// The extreme indices are there for the range check: subtracting 1 from the smallest value to make
// it zero-based would overflow, so an index must be tested before it is shifted.
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();

// Zero-based triplets; the one-based runs add 1 to every index.
struct Triplets {
    std::vector<std::int64_t> row, col;
    std::vector<double> value;

    // Works on a copy, so the zero-based original remains available as the expected result for
    // both runs.
    Triplets shifted(std::int64_t by) const {
        Triplets t = *this;
        for (auto& r : t.row) r += by;
        for (auto& c : t.col) c += by;
        return t;
    }
};

// Takes the triplet count from the value array, so the three arrays of a case must have equal
// length.
hxArray* convert(const Triplets& t, std::uint64_t nCols, std::uint64_t nRows, bool zeroBased) {
    return tripletToCCS(t.row.data(), t.col.data(), t.value.data(), t.value.size(), nCols, nRows, zeroBased);
}

struct LayoutCase {
    const char* name;
    std::uint64_t nRows, nCols;
    Triplets triplets;
    // Expected column starts, nCols + 1 of them. Row indices and values need no expected lists of
    // their own, since they must come out as they went in.
    std::vector<hxIndex> jc;
};

class TripletLayout : public ::testing::TestWithParam<LayoutCase> {
protected:
    // The test does not destroy the converted arrays; this scope does so when it closes.
    dorvhost::HostScope scope;
};

// Each column starts at its first triplet; an empty column where the next one
// does. Entries keep the order given, rows shifted to zero-based.
TEST_P(TripletLayout, GivesColumnStartsAndEntriesInBothBases) {
    const LayoutCase& c = GetParam();
    for (bool zeroBased : {true, false}) {
        SCOPED_TRACE(zeroBased ? "zero-based" : "one-based");
        Ccs s = readCcs(convert(c.triplets.shifted(zeroBased ? 0 : 1), c.nCols, c.nRows, zeroBased));
        EXPECT_EQ(s.rows, c.nRows);
        EXPECT_EQ(s.cols, c.nCols);
        // The capacity matches the number of triplets exactly, with no room to spare and down to 0
        // for none.
        EXPECT_EQ(s.capacity, c.triplets.value.size());
        // For "interleaved" the columns are 0, 2, 1, 2. The first triplet with a column of at
        // least 1 is at position 1, and so is the first with at least 2, which gives {0, 1, 1, 4}.
        EXPECT_EQ(s.jc, c.jc);
        // The original rows are expected in both runs, so one-based input must come out
        // zero-based.
        EXPECT_EQ(s.ir, c.triplets.row);
        EXPECT_EQ(s.pr, c.triplets.value);
    }
}

// In "leadingEmpty" the triplets lie in columns 2, 2 and 3. Columns 0 and 1 are empty and start at
// 0 like column 2, column 3 starts at 2, and the closing entry is the count 3. The cases without
// rows or columns still need nCols + 1 starts, all zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, TripletLayout,
    ::testing::Values(
        LayoutCase{"twoByTwo", 2, 2, {{0, 1, 0, 1}, {0, 0, 1, 1}, {3, -1, -1, 3}}, {0, 2, 4}},
        LayoutCase{"noTriplets", 4, 3, {}, {0, 0, 0, 0}},
        LayoutCase{"noColumns", 5, 0, {}, {0}},
        LayoutCase{"noRows", 0, 2, {}, {0, 0, 0}},
        LayoutCase{"leadingEmpty", 3, 4, {{0, 2, 1}, {2, 2, 3}, {1, 2, 3}}, {0, 0, 0, 2, 3}},
        LayoutCase{"trailingEmpty", 3, 4, {{0, 1}, {0, 1}, {5, 6}}, {0, 1, 2, 2, 2}},
        LayoutCase{"middleEmpty", 2, 5, {{1, 0, 1}, {0, 2, 4}, {1, 2, 3}}, {0, 1, 1, 2, 2, 3}},
        LayoutCase{"oneColumn", 4, 1, {{0, 1, 3}, {0, 0, 0}, {1, 2, 3}}, {0, 3}},
        LayoutCase{"lastCellOnly", 3, 3, {{2}, {2}, {9}}, {0, 0, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Out of column-major order or duplicated: no error, every triplet stored as
// given, and the array stays well formed (a column starts at the first
// triplet whose column is at least its own).

INSTANTIATE_TEST_SUITE_P(
    Disordered, TripletLayout,
    ::testing::Values(
        LayoutCase{"reversedColumns", 2, 3, {{0, 1, 0}, {2, 1, 0}, {1, 2, 3}}, {0, 0, 0, 3}},
        LayoutCase{"interleaved", 2, 3, {{0, 0, 1, 1}, {0, 2, 1, 2}, {1, 2, 3, 4}}, {0, 1, 1, 4}},
        LayoutCase{"rowsDescending", 3, 1, {{2, 1, 0}, {0, 0, 0}, {1, 2, 3}}, {0, 3}},
        LayoutCase{"duplicates", 2, 2, {{1, 1, 0, 0}, {0, 0, 1, 1}, {1, 2, 3, 4}}, {0, 2, 4}},
        LayoutCase{"backToColumnZero", 2, 2, {{0, 0, 1}, {0, 1, 0}, {1, 2, 3}}, {0, 1, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OutsideCase {
    const char* name;
    std::int64_t row, col;   // as passed, in the base of the case
    std::uint64_t nRows, nCols;
    bool zeroBased;
    // The # stands for the position of the bad triplet, which the test fills in because it depends
    // on how many good ones come first.
    const char* text;
};

class TripletOutsideMatrix : public ::testing::TestWithParam<OutsideCase> {};

// One bad triplet after two good ones: the error names it, and the array
// begun for the result is destroyed (no clean-up scope is open here).
TEST_P(TripletOutsideMatrix, IsAnErrorAndLeavesNothingBehind) {
    const OutsideCase& c = GetParam();
    const std::int64_t base = c.zeroBased ? 0 : 1;
    // The good triplets both sit in the first cell, written in the base of the case. Repeating a
    // position is no error, so only the third can be at fault.
    const std::int64_t row[] = {base, base, c.row};
    const std::int64_t col[] = {base, base, c.col};
    const double value[] = {1.0, 1.0, 2.0};
    // The good triplets only fit a matrix with rows and columns.
    const std::uint64_t good = c.nRows > 0 && c.nCols > 0 ? 2 : 0;
    // Skips the good triplets when they cannot be used. For "noColumns", good is 0 and first is 2,
    // so a single triplet is passed and the error must report position 0; otherwise three are
    // passed and it reports 2.
    const std::uint64_t first = 2 - good;

    dorvhost::ConsoleCapture console;
    const std::uint64_t live = dorvhost::counters().arraysLive;
    std::string text = c.text;
    text.replace(text.find("#"), 1, std::to_string(good));
    EXPECT_HOST_ERROR(tripletToCCS(row + first, col + first, value + first, 3 - first, c.nCols, c.nRows,
                                   c.zeroBased),
                      "dorv:dorvQelError:unhandledError", text);
    // The message also goes to the console, once and with nothing added.
    EXPECT_EQ(console.text(), text);
    EXPECT_EQ(dorvhost::counters().arraysLive, live);
}

// The texts quote the indices as the caller passed them, not shifted to zero-based. Several cases
// sit right at the edge: row 3 is the first one past a zero-based matrix of 3 rows, and 0 is the
// last value below the range when indices start at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, TripletOutsideMatrix,
    ::testing::Values(
        OutsideCase{"rowPastEnd", 3, 0, 3, 2, true,
                    "tripletToCCS: the triplet at position # (row 3, column 0) lies outside the 3-by-2 matrix "
                    "(zero-based indices)."},
        OutsideCase{"colPastEnd", 1, 3, 3, 2, false,
                    "tripletToCCS: the triplet at position # (row 1, column 3) lies outside the 3-by-2 matrix "
                    "(one-based indices)."},
        OutsideCase{"zeroInOneBased", 0, 1, 3, 2, false,
                    "tripletToCCS: the triplet at position # (row 0, column 1) lies outside the 3-by-2 matrix "
                    "(one-based indices)."},
        OutsideCase{"zeroColInOneBased", 1, 0, 3, 2, false,
                    "tripletToCCS: the triplet at position # (row 1, column 0) lies outside the 3-by-2 matrix "
                    "(one-based indices)."},
        OutsideCase{"negativeRow", -1, 0, 3, 2, true,
                    "tripletToCCS: the triplet at position # (row -1, column 0) lies outside the 3-by-2 matrix "
                    "(zero-based indices)."},
        OutsideCase{"int64MinOneBased", int64Min, 1, 3, 2, false,
                    "tripletToCCS: the triplet at position # (row -9223372036854775808, column 1) lies outside "
                    "the 3-by-2 matrix (one-based indices)."},
        OutsideCase{"int64MaxColumn", 0, int64Max, 3, 2, true,
                    "tripletToCCS: the triplet at position # (row 0, column 9223372036854775807) lies outside "
                    "the 3-by-2 matrix (zero-based indices)."},
        OutsideCase{"int64MinColumnZeroBased", 0, int64Min, 3, 2, true,
                    "tripletToCCS: the triplet at position # (row 0, column -9223372036854775808) lies outside "
                    "the 3-by-2 matrix (zero-based indices)."},
        OutsideCase{"noColumns", 0, 0, 3, 0, true,
                    "tripletToCCS: the triplet at position # (row 0, column 0) lies outside the 3-by-0 matrix "
                    "(zero-based indices)."},
        OutsideCase{"noRows", 1, 1, 0, 4, false,
                    "tripletToCCS: the triplet at position # (row 1, column 1) lies outside the 0-by-4 matrix "
                    "(one-based indices)."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TripletToCCS, RefusesSizesBeyondSparseIndicesAndNullArrays) {
    dorvhost::ConsoleCapture console;
    const std::int64_t index = 0;
    const double value = 1.0;
    // Adding 1 to this value wraps round to 0, so the number of column starts could not be
    // computed from it. Each of the three sizes is tried in turn.
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    const char* tooLarge = "tripletToCCS: the sizes exceed the range of 64-bit sparse indices.";
    EXPECT_HOST_ERROR(tripletToCCS(&index, &index, &value, 1, huge, 1, true), "dorv:dorvQelError:unhandledError",
                      tooLarge);
    EXPECT_HOST_ERROR(tripletToCCS(&index, &index, &value, 1, 1, huge, true), "dorv:dorvQelError:unhandledError",
                      tooLarge);
    // The arrays hold one element each, so the count has to be refused before any triplet beyond
    // the first is read.
    EXPECT_HOST_ERROR(tripletToCCS(&index, &index, &value, huge, 1, 1, true), "dorv:dorvQelError:unhandledError",
                      tooLarge);
    EXPECT_HOST_ERROR(tripletToCCS(&index, nullptr, &value, 1, 1, 1, true), "dorv:dorvQelError:unhandledError",
                      "tripletToCCS: a triplet array is null.");
    dorvhost::HostScope scope;
    // With a count of 0 the array pointers may be null, and the result is an empty 2-by-2 matrix
    // with its three column starts.
    Ccs s = readCcs(tripletToCCS(nullptr, nullptr, nullptr, 0, 2, 2, false));
    EXPECT_EQ(s.jc, (std::vector<hxIndex>{0, 0, 0}));
}

TEST(TripletToCCS, HostFailurePassesThrough) {
    const std::int64_t index = 0;
    const double value = 1.0;
    const std::uint64_t live = dorvhost::counters().arraysLive;
    // The very first allocation fails. The input is valid, so the host's own error must arrive
    // unchanged rather than as one of the refusals tested above.
    dorvhost::failAllocationAt(1);
    EXPECT_HOST_ERROR(tripletToCCS(&index, &index, &value, 1, 1, 1, true), "host:outOfMemory",
                      "Out of memory (injected fault).");
    // Disarms the fault so that it cannot reach a later test.
    dorvhost::failAllocationAt(0);
    EXPECT_EQ(dorvhost::counters().arraysLive, live);
}

}  // namespace
