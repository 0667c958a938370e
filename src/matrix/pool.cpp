// MatrixPool: the process-wide pool of reusable dense workspaces, shared by
// every thread under one lock (matrix/pool_lock.h).
#include <pthread.h>

#include <cstdint>
#include <memory>

#include "dorvutil/matrix.h"
#include "matrix/pool_lock.h"

std::recursive_mutex& dorv::poolLock() {
    static std::recursive_mutex lock;
    return lock;
}

namespace {
// A fork waits for the pool's lock, so that the child's is free (only the
// forking thread goes on there) and the pool whole.
[[maybe_unused]] const bool forkHandled =
    pthread_atfork([] { dorv::poolLock().lock(); }, [] { dorv::poolLock().unlock(); },
                   [] { dorv::poolLock().unlock(); }) == 0;
}  // namespace

MatrixPool* MatrixPool::instance() {
    const std::lock_guard<std::recursive_mutex> lock(dorv::poolLock());
    MatrixPool*& pool = OPTMatrix<double>::poolPointer();
    if (!pool) pool = new MatrixPool;   // lives as long as the process
    return pool;
}

OPTMatrix<double>* MatrixPool::acquire(std::uint64_t rows, std::uint64_t cols) {
    const std::lock_guard<std::recursive_mutex> lock(dorv::poolLock());
    std::uint64_t wanted = 0;
    // A request too large to count cannot fit any entry; addEntry lets the
    // host refuse it.
    if (!__builtin_mul_overflow(rows, cols, &wanted)) {
        const std::uint64_t n = entryCount;
        for (std::uint64_t probe = 0; probe < n; ++probe) {
            OPTMatrix<double>* entry = entries[cursor];
            cursor = (cursor + 1) % n;
            if (entry->getUseCount() == 0 && entry->numel() >= wanted) {
                entry->reshape(rows, cols);
                return entry;
            }
        }
    }
    return addEntry(rows, cols);
}

OPTMatrix<double>* MatrixPool::addEntry(std::uint64_t rows, std::uint64_t cols) {
    const std::lock_guard<std::recursive_mutex> lock(dorv::poolLock());
    auto entry = std::make_unique<OPTMatrix<double>>(rows, cols, false);
    entries.push_back(entry.get());
    ++entryCount;
    return entry.release();
}

OPTMatrix<double>* MatrixPool::next() {
    const std::lock_guard<std::recursive_mutex> lock(dorv::poolLock());
    if (entryCount == 0) return nullptr;
    OPTMatrix<double>* entry = entries[cursor];
    cursor = (cursor + 1) % entryCount;
    return entry;
}
