// OPTMatrix::getRow: dense rows through the pool, sparse rows through the host.
#include "matrix_fixture.h"
#include "testdata.h"

namespace {

using dorvtest::denseArray;
using dorvtest::elementsOf;
using dorvtest::sparseArray;
using Matrix = OPTMatrix<double>;

using GetRowTest = dorvtest::MatrixTest;

TEST_F(GetRowTest, DenseRowIsAPooledOneRowMatrix) {
    Matrix m(denseArray(3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    const Matrix row = m.getRow(1);
    EXPECT_EQ(row.rows(), 1u);
    EXPECT_TRUE(row.getPooled());
    // In a column-major 3-by-4 matrix, row 1 is every third value starting at index 1: indices 1,
    // 4, 7 and 10, holding 2, 5, 8 and 11.
    EXPECT_EQ(elementsOf(row), (std::vector<double>{2, 5, 8, 11}));

    dorvhost::ConsoleCapture console;
    EXPECT_HOST_ERROR(m.getRow(3), "dorv:dorvQelError:unhandledError", "Index exceed number of row.");
    EXPECT_EQ(console.text(), "Index exceed number of row.");

    Matrix noColumns(3, 0, false);
    // Row 7 is beyond the three rows, yet no error is raised: with zero columns there is no
    // element access to check the index. Callers cannot rely on getRow to validate a row of a
    // matrix without columns.
    const Matrix empty = noColumns.getRow(7);   // no element is read
    EXPECT_EQ(empty.rows(), 1u);
    EXPECT_EQ(empty.cols(), 0u);
}

TEST_F(GetRowTest, SparseRowsCountFromZeroAndFailToAnEmptySparseMatrix) {
    Matrix m(sparseArray(3, 4, {{0, 0, 1.0}, {2, 0, 4.0}, {1, 1, 2.0}, {2, 3, 6.0}}));
    struct Case {
        std::uint64_t row;
        std::uint64_t rows, cols;
        std::vector<double> values;
    };
    // Unlike the dense path, a row past the end raises nothing here. The caller gets a 0-by-0
    // sparse matrix and has to look at its shape to notice the failure.
    const Case cases[] = {
        {0, 1, 4, {1, 0, 0, 0}},
        {1, 1, 4, {0, 2, 0, 0}},
        {2, 1, 4, {4, 0, 0, 6}},
        {3, 0, 0, {}},   // out of range: the host reports failure
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const Matrix row = m.getRow(c.row);
        EXPECT_TRUE(row.isSparse());
        EXPECT_TRUE(row.getWrapped());
        EXPECT_EQ(row.getOrigin(), Matrix::Wrapped);
        EXPECT_EQ(row.rows(), c.rows);
        EXPECT_EQ(row.cols(), c.cols);
        EXPECT_EQ(elementsOf(row), c.values);
    }
}

TEST_F(GetRowTest, SparseRowArraysAreLeftToTheHostCall) {
    Matrix m(sparseArray(2, 2, {{1, 1, 3.0}}));
    // Both counts are taken after m has been built, so the differences below come from getRow and
    // the copy it returns alone.
    const std::uint64_t live = arraysLive();
    const std::uint64_t pending = call.pendingArrays();
    {
        // The row is destroyed at the end of this block, and the counts afterwards show that its
        // destructor frees none of the arrays.
        const Matrix row = m.getRow(1);
        EXPECT_EQ(elementsOf(row), (std::vector<double>{0, 3}));
    }
    // The index, the host's row and the copy's duplicate wait for the clean-up.
    EXPECT_EQ(arraysLive(), live + 3);
    EXPECT_EQ(call.pendingArrays(), pending + 3);

    Matrix none(nullptr);
    // A matrix without an array takes the sparse path too, and ends in the same empty result as a
    // row out of range.
    const Matrix empty = none.getRow(0);
    EXPECT_EQ(empty.rows(), 0u);
    EXPECT_TRUE(empty.isSparse());
}

}  // namespace
