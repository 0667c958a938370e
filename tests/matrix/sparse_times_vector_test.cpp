// OPTMatrix::sparseTimesVector: results, the order of the checks with their
// standard-output lines, and operands the kernels cannot take.
#include "matrix_fixture.h"
#include "testdata.h"

namespace {

using dorvtest::denseArray;
using dorvtest::elementsOf;
using dorvtest::sparseArray;
using Matrix = OPTMatrix<double>;

const char* const kId = "dorv:dorvQelError:unhandledError";
const char* const kDimensionError = "Incompatible matrix-vector dimension for multiplication.";

// The base class is constructed first and destroyed last, so the host call is already open when
// the array of A is created and still open when A goes away.
class SparseTimesVectorTest : public dorvtest::MatrixTest {
protected:
    // The 3-by-2 example: (0,0) = 1, (2,0) = 4, (1,1) = 2.
    Matrix A{sparseArray(3, 2, {{0, 0, 1.0}, {2, 0, 4.0}, {1, 1, 2.0}})};
};

TEST_F(SparseTimesVectorTest, PlainAndTransposedProductsWriteIntoTheResult) {
    Matrix x(denseArray(2, 1, {1, 10}));
    Matrix y(3, 1, false);
    // Kept to show that the product is written into the array y already has instead of replacing
    // it.
    hxArray* array = y.getHostArray();
    y.sparseTimesVector(A, x, false);
    EXPECT_EQ(elementsOf(y), (std::vector<double>{1, 20, 4}));
    EXPECT_EQ(y.getHostArray(), array);

    Matrix ones(denseArray(3, 1, {1, 1, 1}));
    Matrix z(2, 1, true);
    // Each result element is a sum down one column of A: 1 + 4 = 5 and 2. The result needs as many
    // rows as A has columns, and it may be pooled.
    z.sparseTimesVector(A, ones, true);
    EXPECT_EQ(elementsOf(z), (std::vector<double>{5, 2}));
    EXPECT_TRUE(z.getPooled());
}

TEST_F(SparseTimesVectorTest, EmptySparseMatrixGivesAnEmptyResultWithoutWriting) {
    Matrix empty(sparseArray(0, 2, {}));
    Matrix x(denseArray(2, 1, {1, 2}));
    Matrix y(0, 1, false);
    // The shapes are consistent, 0-by-2 times 2-by-1, so this is a valid product with nothing to
    // write, not an error.
    y.sparseTimesVector(empty, x, false);
    EXPECT_EQ(y.rows(), 0u);

    Matrix none(nullptr);   // wraps no array: 0-by-0
    Matrix x0(0, 1, false);
    // Both directions are accepted because a 0-by-0 matrix fits an x without rows either way; an
    // exception from either call would fail the test.
    y.sparseTimesVector(none, x0, false);
    y.sparseTimesVector(none, x0, true);
}

TEST_F(SparseTimesVectorTest, ChecksComeInOrderWithTheirSizeLines) {
    struct Case {
        const char* name;
        hxArray* x;
        bool transposed;
        const char* output;
        const char* text;
    };
    // The first x also has the wrong number of rows. Its empty output shows that the column check
    // comes first and that the sizes are printed only for a row mismatch.
    const Case cases[] = {
        {"x of two columns, wrong rows too", denseArray(5, 2), false, "", "x must be a column vector."},
        {"x of no column", denseArray(2, 0), false, "", "x must be a column vector."},
        {"plain, rows of x differ from cols of A", denseArray(3, 1), false,
         "\nA.cols: 2 x.rows: 3\n", kDimensionError},
        {"transposed, rows of x differ from rows of A", denseArray(2, 1), true,
         "\nA.rows: 3 x.rows: 2\n", kDimensionError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix x(c.x);
        Matrix y(3, 1, false);
        // GoogleTest allows one stdout capture at a time, so each pass has to end its own with
        // GetCapturedStdout before the next begins.
        testing::internal::CaptureStdout();
        EXPECT_HOST_ERROR(y.sparseTimesVector(A, x, c.transposed), kId, c.text);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    }
}

TEST_F(SparseTimesVectorTest, OperandsTheKernelsWouldMisreadAreRefused) {
    const char* const kResultError =
        "Result of the sparse matrix-vector product must be a dense matrix with room for the product.";
    Matrix denseA(denseArray(3, 2, {1, 0, 4, 0, 2, 0}));
    Matrix x(denseArray(2, 1, {1, 10}));
    Matrix sparseX(sparseArray(2, 1, {{0, 0, 1.0}}));
    Matrix small(2, 1, false);
    // Has room for three values, as many as the product needs, so it is refused for being sparse
    // and not for its size.
    Matrix sparseResult(sparseArray(3, 1, {}, 3));
    Matrix y(3, 1, false);
    EXPECT_HOST_ERROR(y.sparseTimesVector(denseA, x, false), kId,
                      "Sparse matrix-vector product needs a sparse matrix A.");
    EXPECT_HOST_ERROR(y.sparseTimesVector(A, sparseX, false), kId,
                      "Sparse matrix-vector product needs a dense vector x.");
    EXPECT_HOST_ERROR(small.sparseTimesVector(A, x, false), kId, kResultError);
    EXPECT_HOST_ERROR(sparseResult.sparseTimesVector(A, x, false), kId, kResultError);
    Matrix none(nullptr);
    EXPECT_HOST_ERROR(none.sparseTimesVector(A, x, false), kId, kResultError);
    // A square matrix makes x and the result equally long, so shape and room are in order and
    // shared storage is the only ground left for refusal.
    Matrix square(sparseArray(2, 2, {{1, 0, 1.0}}));
    Matrix separate(x);   // a copy of an own matrix has storage of its own
    Matrix pooledX(2, 1, true);
    // Copying a pooled matrix shares its entry, so this result and pooledX use the same values,
    // and writing one would overwrite the input while it is still being read.
    Matrix pooledAlias(pooledX);
    EXPECT_HOST_ERROR(pooledAlias.sparseTimesVector(square, pooledX, false), kId,
                      "Result of the sparse matrix-vector product must not share storage with x.");
    separate.sparseTimesVector(square, x, false);
    // The copy started out as {1, 10}. The only entry, (1,0) = 1, gives {0, 1}, so both old values
    // have been replaced.
    EXPECT_EQ(elementsOf(separate), (std::vector<double>{0, 1}));

    // A larger result is fine: only the first values are written.
    Matrix wide(2, 3, false);
    // Element (1, 2) is the last of the six values, well behind the three that the product fills.
    wide(1, 2) = 42.0;
    // The three results fill the storage in column-major order regardless of the 2-by-3 shape, so
    // 1, 20 and 4 end up at (0, 0), (1, 0) and (0, 1).
    wide.sparseTimesVector(A, x, false);
    EXPECT_EQ(wide(0, 0), 1.0);
    EXPECT_EQ(wide(1, 0), 20.0);
    EXPECT_EQ(wide(0, 1), 4.0);
    EXPECT_EQ(wide(1, 2), 42.0);
}

}  // namespace
