// Construction, copying and destruction of the four ownership kinds, and the
// instance numbering relative to the counter (absolute numbers are checked in
// tests/matrix_numbering, which starts from a fresh process).
#include <limits>

#include "matrix_fixture.h"
#include "testdata.h"

namespace {

using dorvtest::denseArray;
using dorvtest::MatrixTest;
using dorvtest::sparseArray;
using Matrix = OPTMatrix<double>;

using StorageTest = MatrixTest;

TEST_F(StorageTest, OwnMatrixTakesItsArrayOutOfCleanUpAndDestroysItAtItsEnd) {
    const std::uint64_t live = arraysLive();
    {
        Matrix m(3, 2, false);
        EXPECT_EQ(m.rows(), 3u);
        EXPECT_EQ(m.cols(), 2u);
        EXPECT_FALSE(m.isSparse());
        EXPECT_FALSE(m.getPooled());
        EXPECT_FALSE(m.getWrapped());
        EXPECT_EQ(m.getOrigin(), Matrix::Created);
        ASSERT_NE(m.getUseCountCell(), nullptr);
        EXPECT_EQ(m.getUseCount(), 0u);
        EXPECT_EQ(m.getRealValues(), hxGetPr(m.getHostArray()));
        EXPECT_EQ(call.pendingArrays(), 0u);
        EXPECT_EQ(arraysLive(), live + 1);
    }
    EXPECT_EQ(arraysLive(), live);
}

TEST_F(StorageTest, WrappingMatrixBorrowsTheCallersArray) {
    struct Case {
        const char* name;
        hxArray* array;
        std::uint64_t rows, cols;
        bool sparse;
    };
    const Case cases[] = {
        {"dense", denseArray(2, 3), 2, 3, false},
        {"sparse", sparseArray(4, 5, {{1, 0, 2.0}}), 4, 5, true},
        {"dense 0-by-4", denseArray(0, 4), 0, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t destroyed = arraysDestroyed();
        const std::uint64_t pending = call.pendingArrays();
        {
            Matrix m(c.array);
            EXPECT_EQ(m.rows(), c.rows);
            EXPECT_EQ(m.cols(), c.cols);
            EXPECT_EQ(m.isSparse(), c.sparse);
            EXPECT_TRUE(m.getWrapped());
            EXPECT_FALSE(m.getPooled());
            EXPECT_EQ(m.getOrigin(), Matrix::Wrapped);
            EXPECT_EQ(m.getHostArray(), c.array);
            EXPECT_EQ(m.getRealValues(), hxGetPr(c.array));
            ASSERT_NE(m.getUseCountCell(), nullptr);
            EXPECT_EQ(m.getUseCount(), 0u);
            EXPECT_EQ(call.pendingArrays(), pending);   // scope untouched
        }
        EXPECT_EQ(arraysDestroyed(), destroyed);
    }
}

TEST_F(StorageTest, WrappingNoArrayGivesAnEmptySparseMatrixWithoutCell) {
    const std::uint64_t created = arraysCreated();
    const std::uint64_t destroyed = arraysDestroyed();
    {
        Matrix m(nullptr);
        EXPECT_EQ(m.rows(), 0u);
        EXPECT_EQ(m.cols(), 0u);
        EXPECT_TRUE(m.isSparse());
        EXPECT_EQ(m.getRealValues(), nullptr);
        EXPECT_EQ(m.getUseCountCell(), nullptr);
        EXPECT_EQ(m.getIr(), nullptr);
        EXPECT_EQ(m.getNzmax(), 0u);

        // Copies of it wrap nothing either.
        Matrix copy(m);
        EXPECT_EQ(copy.getHostArray(), nullptr);
        EXPECT_EQ(copy.getUseCountCell(), nullptr);
        EXPECT_TRUE(copy.isSparse());
        EXPECT_TRUE(copy.getWrapped());
    }
    EXPECT_EQ(arraysCreated(), created);
    EXPECT_EQ(arraysDestroyed(), destroyed);
}

TEST_F(StorageTest, CopyOfAPooledMatrixSharesItsStorageAndEntry) {
    Matrix* source = new Matrix(2, 2, true);
    (*source)(0, 0) = 1.0;
    std::uint64_t* cell = source->getUseCountCell();
    EXPECT_EQ(*cell, 1u);
    {
        Matrix copy(*source);
        EXPECT_TRUE(copy.getPooled());
        EXPECT_EQ(copy.getHostArray(), source->getHostArray());
        EXPECT_EQ(copy.getUseCountCell(), cell);
        EXPECT_EQ(*cell, 2u);
        copy(1, 1) = 7.0;
        EXPECT_EQ((*source)(1, 1), 7.0);

        delete source;   // the copy keeps the entry in use
        EXPECT_EQ(*cell, 1u);
        EXPECT_EQ(copy(0, 0), 1.0);
    }
    EXPECT_EQ(*cell, 0u);
}

TEST_F(StorageTest, CopyOfAnOwnMatrixDuplicatesAndDestroysItsDuplicate) {
    const std::uint64_t live = arraysLive();
    Matrix source(2, 2, false);
    source(1, 0) = 3.0;
    {
        Matrix copy(source);
        EXPECT_NE(copy.getHostArray(), source.getHostArray());
        EXPECT_NE(copy.getUseCountCell(), source.getUseCountCell());
        EXPECT_FALSE(copy.getWrapped());
        EXPECT_EQ(copy(1, 0), 3.0);
        copy(1, 0) = 5.0;
        EXPECT_EQ(source(1, 0), 3.0);
        EXPECT_EQ(arraysLive(), live + 2);
        EXPECT_EQ(call.pendingArrays(), 0u);
    }
    EXPECT_EQ(arraysLive(), live + 1);
}

TEST_F(StorageTest, CopyOfAWrappingMatrixLeavesItsDuplicateToTheHostCall) {
    hxArray* array = sparseArray(3, 3, {{0, 0, 1.0}, {2, 1, 4.0}});
    Matrix wrapping(array);
    const std::uint64_t live = arraysLive();
    {
        Matrix copy(wrapping);
        EXPECT_NE(copy.getHostArray(), array);
        EXPECT_TRUE(copy.getWrapped());
        EXPECT_EQ(copy.getOrigin(), Matrix::Wrapped);
        EXPECT_TRUE(copy.isSparse());
        EXPECT_EQ(copy(2, 1), 4.0);
    }
    EXPECT_EQ(arraysLive(), live + 1);
    EXPECT_EQ(call.pendingArrays(), 2u);   // the caller's array and the duplicate
}

TEST_F(StorageTest, AdoptingMatrixShrinksAndDestroysItsArray) {
    const std::uint64_t live = arraysLive();
    hxArray* array = denseArray(2, 2, {1, 2, 3, 4});
    {
        Matrix adopting(array);
        adopting.setOrigin(Matrix::Adopted);
        Matrix copy(adopting);   // a copy of an adopting matrix adopts its duplicate
        EXPECT_EQ(copy.getOrigin(), Matrix::Adopted);
        EXPECT_EQ(arraysLive(), live + 2);
    }
    EXPECT_EQ(arraysLive(), live);
}

TEST_F(StorageTest, ReshapeStaysWithinTheStorageOfTheArray) {
    const char* const kId = "dorv:dorvQelError:unhandledError";
    Matrix m(3, 4, false);
    m.reshape(2, 6);
    EXPECT_EQ(m.rows(), 2u);
    EXPECT_EQ(hxGetM(m.getHostArray()), 2u);
    EXPECT_EQ(hxGetN(m.getHostArray()), 6u);
    m.reshape(1, 1);
    m.reshape(4, 3);   // storage keeps the 12 values it was made with
    EXPECT_HOST_ERROR(m.reshape(13, 1), kId, "Reshape exceeds the storage of the matrix.");
    EXPECT_EQ(m.rows(), 4u);
    Matrix none(nullptr);
    EXPECT_HOST_ERROR(none.reshape(0, 0), kId, "Cannot reshape a matrix that wraps no array.");
}

TEST_F(StorageTest, AttachAndDestroyArrayKeepTheValuesPointerInStep) {
    const std::uint64_t live = arraysLive();
    Matrix m(nullptr);
    hxArray* array = denseArray(1, 2, {1, 2});
    m.attachArray(array);
    EXPECT_EQ(m.getRealValues(), hxGetPr(array));
    m.destroyArray();
    EXPECT_EQ(m.getHostArray(), nullptr);
    EXPECT_EQ(m.getRealValues(), nullptr);
    EXPECT_EQ(arraysLive(), live);
    m.destroyArray();   // nothing left to destroy
}

TEST_F(StorageTest, InstanceNumbersFollowTheCounter) {
    const std::int32_t start = Matrix::getInstanceCounter();
    Matrix own(1, 1, false);
    EXPECT_EQ(own.getInstanceId(), start + 1);
    Matrix wrapping(nullptr);
    EXPECT_EQ(wrapping.getInstanceId(), start + 2);

    Matrix copy(own);
    EXPECT_EQ(copy.getInstanceId(), start + 1 + 1000);
    EXPECT_EQ(Matrix::getInstanceCounter(), start + 2);

    // A pooled construction that adds an entry numbers itself first.
    dorvtest::PoolIsolation isolation;
    MatrixPool* pool = MatrixPool::instance();
    const std::uint64_t entries = pool->getEntryCount();
    Matrix pooled(1, 1, true);
    ASSERT_EQ(pool->getEntryCount(), entries + 1);
    EXPECT_EQ(pooled.getInstanceId(), start + 3);
    EXPECT_EQ(pool->getEntry(entries)->getInstanceId(), start + 4);

    own = copy;   // assignment keeps the number
    EXPECT_EQ(own.getInstanceId(), start + 1);
    EXPECT_EQ(Matrix::nextInstanceId(), start + 5);
}

TEST_F(StorageTest, InstanceNumbersWrapAroundInsteadOfOverflowing) {
    const std::int32_t saved = Matrix::getInstanceCounter();
    Matrix::setInstanceCounter(std::numeric_limits<std::int32_t>::max());
    Matrix m(1, 1, false);
    EXPECT_EQ(m.getInstanceId(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(Matrix::getInstanceCounter(), std::numeric_limits<std::int32_t>::min());

    m.setInstanceId(std::numeric_limits<std::int64_t>::max());
    Matrix copy(m);
    EXPECT_EQ(copy.getInstanceId(), std::numeric_limits<std::int64_t>::min() + 999);
    Matrix::setInstanceCounter(saved);
}

}  // namespace
