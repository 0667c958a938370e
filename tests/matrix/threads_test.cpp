// The matrix type's class-wide state under threads: instance numbers are
// distinct across threads and follow each other on one; the one pool serves
// every thread without giving two of them the same entry; the shared zero
// reads 0 on every thread.
#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "matrix_fixture.h"

namespace {

using Matrix = OPTMatrix<double>;

constexpr int kThreads = 8;

template <class Work>
void onThreads(Work work) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
    for (std::thread& t : threads) t.join();
}

class MatrixThreads : public dorvtest::MatrixTest {};

TEST_F(MatrixThreads, InstanceNumbersAreDistinctAcrossThreads) {
    constexpr int kEach = 500;
    std::vector<std::vector<std::int64_t>> ids(kThreads);
    onThreads([&](int t) {
        for (int k = 0; k < kEach; ++k) ids[t].push_back(Matrix(static_cast<hxArray*>(nullptr)).getInstanceId());
    });
    std::set<std::int64_t> all;
    for (const auto& mine : ids) {
        EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));   // one thread's follow each other
        all.insert(mine.begin(), mine.end());
    }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
}

// Each thread fills its pooled temporaries with its own number and checks
// them after the others had their turn: a shared entry would show another's.
TEST_F(MatrixThreads, ThePoolNeverGivesTwoThreadsTheSameEntry) {
    dorvtest::PoolIsolation isolation;
    std::atomic<int> clashes{0};
    onThreads([&](int t) {
        dorvhost::HostScope call;
        for (int round = 0; round < 200; ++round) {
            std::vector<Matrix> held;
            held.reserve(4);
            for (std::uint64_t size = 1; size <= 4; ++size) {
                held.emplace_back(size, size, true);
                Matrix copy = held.back();   // a pooled copy shares the entry
                std::fill_n(copy.getRealValues(), size * size, static_cast<double>(t));
            }
            std::this_thread::yield();
            for (const Matrix& m : held)
                for (std::uint64_t k = 0; k < m.numel(); ++k)
                    if (m.getRealValues()[k] != static_cast<double>(t)) ++clashes;
        }
    });
    EXPECT_EQ(clashes.load(), 0);
    // Every entry is free again once the temporaries are gone.
    MatrixPool* pool = MatrixPool::instance();
    for (std::uint64_t k = isolation.firstOwnEntry(); k < pool->getEntryCount(); ++k)
        EXPECT_EQ(pool->getEntry(k)->getUseCount(), 0u) << k;
}

TEST_F(MatrixThreads, UnstoredEntriesReadZeroOnEveryThread) {
    hxArray* a = dorvtest::sparseArray(3, 3, {{0, 0, 1.0}});
    const Matrix m(a);
    std::atomic<int> nonzero{0};
    onThreads([&](int) {
        for (int k = 0; k < 1000; ++k)
            if (m(1, 2) != 0.0 || m(0, 0) != 1.0) ++nonzero;
    });
    EXPECT_EQ(nonzero.load(), 0);
}

}  // namespace
