// operator* and operator-: results, pooled entries, and errors in the order
// of the checks.
#include <Eigen/Dense>

#include "matrix_fixture.h"
#include "testdata.h"

namespace {

using dorvtest::denseArray;
using dorvtest::elementsOf;
using dorvtest::sparseArray;
using Matrix = OPTMatrix<double>;

const char* const kId = "dorv:dorvQelError:unhandledError";

using ProductsTest = dorvtest::MatrixTest;

// Reads through operator(), so dense and sparse operands both become dense Eigen matrices, with
// zeros for entries that are not stored.
Eigen::MatrixXd eigenOf(const Matrix& m) {
    Eigen::MatrixXd e(m.rows(), m.cols());
    for (std::uint64_t j = 0; j < m.cols(); ++j)
        for (std::uint64_t i = 0; i < m.rows(); ++i) e(i, j) = m(i, j);
    return e;
}

Matrix randomDense(std::uint64_t rows, std::uint64_t cols) {
    const Eigen::MatrixXd values = Eigen::MatrixXd::Random(rows, cols);
    // Eigen's MatrixXd is column-major by default, like the host's dense arrays, so its values can
    // be copied in order without transposing.
    return Matrix(denseArray(rows, cols, std::vector<double>(values.data(), values.data() + values.size())));
}

TEST_F(ProductsTest, DenseProductsAgreeWithEigen) {
    struct Case {
        const char* name;
        std::uint64_t m, k, n;
        bool sparseRight;
    };
    // An inner dimension of zero still gives a full-sized result: 3-by-0 times 0-by-2 is 3-by-2
    // and all zeros. The result sits in a pool entry that may have been used before, so those
    // zeros have to be written.
    const Case cases[] = {
        {"dense 4x3 * 3x5", 4, 3, 5, false},  {"dense 7x1 * 1x7", 7, 1, 7, false},
        {"dense 3x0 * 0x2", 3, 0, 2, false},  {"dense 0x3 * 3x2", 0, 3, 2, false},
        {"dense * sparse 4x6 * 6x3", 4, 6, 3, true}, {"dense * empty sparse", 3, 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix A = randomDense(c.m, c.k);
        // An inner dimension of 6 selects the sparse operand with entries, whose middle column is
        // empty; the other sparse case gets a matrix with no entries at all.
        Matrix B = c.sparseRight ? Matrix(c.k == 6 ? sparseArray(6, 3, {{1, 0, 2.0}, {5, 0, -1.0}, {0, 2, 3.0}})
                                                   : sparseArray(c.k, c.n, {}))
                                 : randomDense(c.k, c.n);
        const Matrix C = A * B;
        EXPECT_EQ(C.rows(), c.m);
        EXPECT_EQ(C.cols(), c.n);
        EXPECT_TRUE(C.getPooled());
        EXPECT_FALSE(C.isSparse());
        const Eigen::MatrixXd expected = eigenOf(A) * eigenOf(B);
        // When the expected product is all zeros or has no elements, its norm is 0 and the bound
        // becomes an absolute 1e-12.
        EXPECT_LE((eigenOf(C) - expected).norm(), 1e-12 * (1.0 + expected.norm()));
    }
}

TEST_F(ProductsTest, SparseTimesColumnUsesTheLibrarysKernel) {
    Matrix A(sparseArray(3, 2, {{0, 0, 1.0}, {2, 0, 4.0}, {1, 1, 2.0}}));
    Matrix x(denseArray(2, 1, {1, 10}));
    const Matrix y = A * x;
    EXPECT_TRUE(y.getPooled());
    // Row by row: 1*1 = 1, 2*10 = 20 and 4*1 = 4.
    EXPECT_EQ(elementsOf(y), (std::vector<double>{1, 20, 4}));
}

TEST_F(ProductsTest, ProductErrorsComeInOrder) {
    Matrix dense23(2, 3, false);
    Matrix sparse23(sparseArray(2, 3, {}));
    Matrix sparse32(sparseArray(3, 2, {{0, 0, 1.0}}));
    Matrix dense32(3, 2, false);
    Matrix sparseColumn(sparseArray(3, 1, {{0, 0, 1.0}}));
    const char* const kDims = "Incompatible dimensions for matrix multiplication";
    const char* const kSparse = "No efficient implementation for sparse matrix multiplication";
    EXPECT_HOST_ERROR(dense23 * dense23, kId, kDims);
    EXPECT_HOST_ERROR(sparse23 * sparse23, kId, kDims);   // before any storage test
    // The shapes 2-by-3 and 3-by-2 fit, so this gets past the dimension check and fails on the
    // sparse left operand.
    EXPECT_HOST_ERROR(sparse23 * dense32, kId, kSparse);
    EXPECT_HOST_ERROR(sparse23 * sparse32, kId, kSparse);
    // A right operand with a single column is sent to the matrix-vector product, so the message is
    // the one that product gives for a sparse x.
    EXPECT_HOST_ERROR(sparse23 * sparseColumn, kId, "Sparse matrix-vector product needs a dense vector x.");
}

TEST_F(ProductsTest, ResultsHoldTheirPoolEntryWhileTheyLive) {
    // With the older free entries held, the products below can only use entries added during this
    // test, which makes the reuse predictable.
    dorvtest::PoolIsolation isolation;
    MatrixPool* pool = MatrixPool::instance();
    Matrix A = randomDense(3, 3);
    // Held by pointer so that the result can be destroyed in mid-test, while second stays alive
    // and keeps its own entry busy.
    auto first = std::make_unique<Matrix>(A * A);
    const Matrix second = A * A;
    EXPECT_NE(first->getHostArray(), second.getHostArray());
    // The temporary product is gone by now, and one holder remains.
    EXPECT_EQ(first->getUseCount(), 1u);
    hxArray* firstArray = first->getHostArray();
    first.reset();

    const std::uint64_t entries = pool->getEntryCount();
    const std::uint64_t created = arraysCreated();
    const Matrix third = A * A;
    // Resetting first made its entry free again while the one behind second is still in use, so
    // the third product lands in the same host array. Neither the pool nor the number of created
    // arrays grows.
    EXPECT_EQ(third.getHostArray(), firstArray);
    EXPECT_EQ(pool->getEntryCount(), entries);
    EXPECT_EQ(arraysCreated(), created);
}

TEST_F(ProductsTest, DifferenceOfDenseMatrices) {
    Matrix A(denseArray(2, 2, {5, 6, 7, 8}));
    Matrix B(denseArray(2, 2, {1, 2, 3, 4}));
    const Matrix D = A - B;
    EXPECT_TRUE(D.getPooled());
    EXPECT_EQ(elementsOf(D), (std::vector<double>{4, 4, 4, 4}));
    Matrix empty(0, 3, false);
    // A difference without elements still keeps its shape, here 0-by-3.
    EXPECT_EQ((empty - empty).cols(), 3u);
}

TEST_F(ProductsTest, DifferenceErrorsComeInOrder) {
    Matrix dense22(2, 2, false);
    Matrix dense23(2, 3, false);
    Matrix sparse22(sparseArray(2, 2, {{0, 0, 1.0}}));
    Matrix sparse23(sparseArray(2, 3, {}));
    // This pair breaks two rules, shape and storage. The dimension message shows that shapes are
    // compared first.
    EXPECT_HOST_ERROR(sparse22 - dense23, kId, "Incompatible dimensions for matrix subtraction");
    EXPECT_HOST_ERROR(sparse23 - dense22, kId, "Incompatible dimensions for matrix subtraction");
    EXPECT_HOST_ERROR(sparse22 - dense22, kId, "No efficient implementation for sparse");
    // With both operands sparse the general message appears, so the left operand is tested before
    // the right; the longer message is reached only when the left one is dense.
    EXPECT_HOST_ERROR(sparse22 - sparse22, kId, "No efficient implementation for sparse");
    EXPECT_HOST_ERROR(dense22 - sparse22, kId,
                      "No efficient implementation for sparse right operand of matrix subtraction");
}

TEST_F(ProductsTest, OperandsWithoutArrayGiveEmptyResultsOrErrors) {
    Matrix none(nullptr);
    Matrix dense30(3, 0, false);
    // A matrix without an array counts as 0-by-0 and sparse. As the right operand of a dense
    // matrix it is accepted, and the result takes its rows from the left and its columns from the
    // right.
    const Matrix product = dense30 * none;   // 3-by-0 times 0-by-0
    EXPECT_EQ(product.rows(), 3u);
    EXPECT_EQ(product.cols(), 0u);
    Matrix column(0, 1, false);
    EXPECT_EQ((none * column).rows(), 0u);
    // The shapes agree, but the right operand has no columns rather than one, so the matrix-vector
    // path that served the line above does not apply.
    EXPECT_HOST_ERROR(none * none, kId, "No efficient implementation for sparse matrix multiplication");
    EXPECT_HOST_ERROR(none - none, kId, "No efficient implementation for sparse");
}

}  // namespace
