// OPTMatrix::operator(): index checks, dense layout, sparse lookup and the
// shared zero.
#include "matrix_fixture.h"
#include "testdata.h"

namespace {

using dorvtest::denseArray;
using dorvtest::MatrixTest;
using dorvtest::sparseArray;
using Matrix = OPTMatrix<double>;

const char* const kId = "dorv:dorvQelError:unhandledError";
const char* const kRowError = "Index exceed number of row.";
const char* const kColumnError = "Index exceed number of columns.";

using ElementAccessTest = MatrixTest;

TEST_F(ElementAccessTest, DenseElementsAreColumnMajorAndWritable) {
    Matrix m(denseArray(2, 3, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(m(1, 0), 2.0);
    // With two rows, element (0, 2) is value 0 + 2*2 = 4, the fifth one; (1, 2) below is value 5.
    EXPECT_EQ(m(0, 2), 5.0);
    m(1, 2) = 9.0;
    EXPECT_EQ(m.getRealValues()[5], 9.0);
}

TEST_F(ElementAccessTest, IndexOutOfRangeIsPrintedAndRaisedRowsFirst) {
    struct Case {
        const char* name;
        hxArray* array;
        std::uint64_t row, col;
        const char* text;
    };
    // When both indices are out, the row message must win. A matrix without an array has no rows,
    // so even (0, 0) fails the row check, while a 3-by-0 matrix passes it and fails on the column.
    const Case cases[] = {
        {"dense: both out, row first", denseArray(2, 3), 2, 3, kRowError},
        {"dense: column out", denseArray(2, 3), 1, 3, kColumnError},
        {"sparse: row out", sparseArray(2, 3, {{0, 0, 1.0}}), 2, 0, kRowError},
        {"sparse: column out", sparseArray(2, 3, {{0, 0, 1.0}}), 0, 3, kColumnError},
        {"dense 3-by-0", denseArray(3, 0), 0, 0, kColumnError},
        {"no array", nullptr, 0, 0, kRowError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix m(c.array);
        dorvhost::ConsoleCapture console;
        EXPECT_HOST_ERROR(m(c.row, c.col), kId, c.text);
        // Read before the const access below, so the comparison covers the output of one failure:
        // the bare text, with no line break added.
        EXPECT_EQ(console.text(), c.text);
        const Matrix& readOnly = m;
        EXPECT_HOST_ERROR(readOnly(c.row, c.col), kId, c.text);
    }
}

TEST_F(ElementAccessTest, SparseStoredEntriesAreFoundInTheirColumn) {
    Matrix m(sparseArray(3, 2, {{0, 0, 1.0}, {2, 0, 4.0}, {1, 1, 2.0}}));
    // Reading column by column gives {1, 0, 4} and {0, 2, 0}. Row 1 is stored in column 1 only, so
    // a lookup that ran past the end of column 0 would wrongly find the 2 at (1, 0).
    EXPECT_EQ(dorvtest::elementsOf(m), (std::vector<double>{1, 0, 4, 0, 2, 0}));
    m(2, 0) = 8.0;   // a stored entry is written in place
    EXPECT_EQ(m.getRealValues()[1], 8.0);
}

TEST_F(ElementAccessTest, UnstoredSparseEntriesShareOneZeroThatWritesCannotChange) {
    Matrix a(sparseArray(3, 2, {{0, 0, 1.0}}));
    Matrix b(sparseArray(4, 4, {}));
    // The reference is to a cell common to different columns and even different matrices, which
    // the two address comparisons establish. Code must therefore not keep such a reference as if
    // it were an element of its own.
    double& zero = a(1, 0);
    EXPECT_EQ(&zero, &b(3, 3));
    EXPECT_EQ(&zero, &a(0, 1));

    zero = 5.0;   // not supported, but must not change what later reads see
    // The write went into the shared cell, so each of these lookups has to yield zero again, in a
    // and in the unrelated b. The stored 1.0 lives in the array and is unaffected.
    EXPECT_EQ(a(2, 1), 0.0);
    EXPECT_EQ(b(0, 0), 0.0);
    EXPECT_EQ(a(0, 0), 1.0);
}

}  // namespace
