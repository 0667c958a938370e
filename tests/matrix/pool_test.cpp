// MatrixPool: cyclic search from the cursor, reshaping of free entries that
// are large enough, new entries otherwise, and entries held by pooled matrices.
#include <limits>
#include <memory>

#include "matrix_fixture.h"

namespace {

using Matrix = OPTMatrix<double>;

class PoolTest : public dorvtest::MatrixTest {
protected:
    MatrixPool* pool = MatrixPool::instance();
    dorvtest::PoolIsolation isolation;
    const std::uint64_t first = isolation.firstOwnEntry();
};

TEST_F(PoolTest, InstanceIsOneProcessWidePool) {
    EXPECT_EQ(MatrixPool::instance(), pool);
    EXPECT_EQ(Matrix::poolPointer(), pool);
}

TEST_F(PoolTest, FreeEntryLargeEnoughIsReshapedAndShrinksForGood) {
    Matrix* entry = pool->addEntry(10, 10);
    EXPECT_EQ(pool->getEntryCount(), first + 1);
    EXPECT_FALSE(entry->getPooled());
    EXPECT_EQ(entry->getUseCount(), 0u);

    EXPECT_EQ(pool->acquire(2, 3), entry);
    EXPECT_EQ(entry->rows(), 2u);
    EXPECT_EQ(entry->cols(), 3u);
    EXPECT_EQ(hxGetM(entry->getHostArray()), 2u);
    EXPECT_EQ(hxGetN(entry->getHostArray()), 3u);

    // 6 elements now: a request for 8 adds an entry.
    Matrix* bigger = pool->acquire(4, 2);
    EXPECT_NE(bigger, entry);
    EXPECT_EQ(pool->getEntryCount(), first + 2);
}

TEST_F(PoolTest, ZeroElementRequestTakesAnyFreeEntryWhichThenServesOnlyEmptyRequests) {
    Matrix* entry = pool->addEntry(4, 4);
    EXPECT_EQ(pool->acquire(0, 7), entry);
    EXPECT_EQ(entry->numel(), 0u);
    EXPECT_NE(pool->acquire(1, 1), entry);
    EXPECT_EQ(pool->acquire(3, 0), entry);
}

TEST_F(PoolTest, SearchStartsWhereThePreviousStoppedAndLeavesTheCursorWhenAllAreBusy) {
    Matrix* a = pool->addEntry(2, 2);
    Matrix* b = pool->addEntry(2, 2);
    // Put the cursor on b; a is the only free entry, behind the cursor.
    while (pool->getCursor() != first + 1) pool->next();
    b->setUseCount(1);
    EXPECT_EQ(pool->acquire(2, 1), a);
    EXPECT_EQ(pool->getCursor(), (first + 1) % pool->getEntryCount());

    // Everything busy: n probes bring the cursor round to where it was.
    a->setUseCount(1);
    const std::uint64_t cursor = pool->getCursor();
    const std::uint64_t count = pool->getEntryCount();
    Matrix* added = pool->acquire(1, 1);
    EXPECT_EQ(pool->getEntryCount(), count + 1);
    EXPECT_EQ(pool->getEntry(count), added);
    EXPECT_EQ(pool->getCursor(), cursor);
    a->setUseCount(0);
    b->setUseCount(0);
}

TEST_F(PoolTest, PooledMatricesHoldTheirEntryUntilTheLastIsDestroyed) {
    auto one = std::make_unique<Matrix>(3, 1, true);
    Matrix* entry = pool->getEntry(first);
    EXPECT_EQ(one->getHostArray(), entry->getHostArray());
    EXPECT_EQ(one->getRealValues(), entry->getRealValues());
    EXPECT_EQ(one->getUseCountCell(), entry->getUseCountCell());
    EXPECT_EQ(call.pendingArrays(), 0u);

    auto two = std::make_unique<Matrix>(*one);
    Matrix other(3, 1, true);   // the entry is busy: a second one is added
    EXPECT_NE(other.getHostArray(), entry->getHostArray());
    one.reset();
    EXPECT_TRUE(entry->isInUse());
    two.reset();
    EXPECT_FALSE(entry->isInUse());

    const std::uint64_t created = arraysCreated();
    Matrix again(1, 2, true);   // a free entry is reused without a host array
    EXPECT_EQ(arraysCreated(), created);
}

TEST_F(PoolTest, RequestTooLargeToCountIsRefusedByTheHost) {
    pool->addEntry(2, 2);
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max() / 2;
    EXPECT_THROW(pool->acquire(huge, 4), dorvhost::HostError);
    EXPECT_EQ(pool->getEntryCount(), first + 1);
}

TEST_F(PoolTest, NextCyclesThroughTheEntries) {
    pool->addEntry(1, 1);
    const std::uint64_t count = pool->getEntryCount();
    const std::uint64_t cursor = pool->getCursor();
    EXPECT_EQ(pool->next(), pool->getEntry(cursor));
    EXPECT_EQ(pool->getCursor(), (cursor + 1) % count);
}

}  // namespace
