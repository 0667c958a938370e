// ArrayHolder: sole owner of one host array.
#include <utility>

#include "matrix_fixture.h"

namespace {

using ArrayHolderTest = dorvtest::MatrixTest;

TEST_F(ArrayHolderTest, TakesTheArrayOutOfCleanUpAndDestroysItAtItsEnd) {
    const std::uint64_t live = arraysLive();
    {
        ArrayHolder holder(hxCreateNumericMatrix_730(2, 2, hxDOUBLE_CLASS, hxREAL));
        EXPECT_EQ(call.pendingArrays(), 0u);
        EXPECT_EQ(arraysLive(), live + 1);
    }
    EXPECT_EQ(arraysLive(), live);
}

TEST_F(ArrayHolderTest, CreateSparseMakesAnEmptyRealSparseArrayWithRoom) {
    ArrayHolder holder = ArrayHolder::createSparse(4, 3, 5);
    hxArray* a = holder.get();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(hxIsSparse(a));
    EXPECT_FALSE(hxIsComplex(a));
    EXPECT_EQ(hxGetM(a), 4u);
    EXPECT_EQ(hxGetN(a), 3u);
    EXPECT_EQ(hxGetNzmax(a), 5u);
    EXPECT_EQ(hxGetJc(a)[3], 0);
    EXPECT_EQ(call.pendingArrays(), 0u);
}

TEST_F(ArrayHolderTest, ReleaseResetAndMoveHandTheArrayOn) {
    const std::uint64_t live = arraysLive();
    ArrayHolder holder = ArrayHolder::createSparse(1, 1, 1);
    hxArray* first = holder.get();

    ArrayHolder moved(std::move(holder));
    EXPECT_EQ(holder.get(), nullptr);
    EXPECT_EQ(moved.get(), first);

    hxArray* second = hxCreateNumericMatrix_730(1, 1, hxDOUBLE_CLASS, hxREAL);
    moved.reset(second);   // destroys the first, holds the second out of clean-up
    EXPECT_EQ(moved.get(), second);
    EXPECT_EQ(call.pendingArrays(), 0u);
    EXPECT_EQ(arraysLive(), live + 1);

    ArrayHolder target = ArrayHolder::createSparse(2, 2, 0);
    target = std::move(moved);   // destroys what target held
    EXPECT_EQ(target.get(), second);
    EXPECT_EQ(arraysLive(), live + 1);

    hxArray* released = target.release();
    EXPECT_EQ(released, second);
    EXPECT_EQ(target.get(), nullptr);
    hxDestroyArray(released);
    EXPECT_EQ(arraysLive(), live);
}

}  // namespace
