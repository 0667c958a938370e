// MatrixPool: the process-wide pool of reusable dense workspaces.
#include <cstdint>
#include <memory>

#include "dorvutil/matrix.h"

MatrixPool* MatrixPool::instance() {
    MatrixPool*& pool = OPTMatrix<double>::poolPointer();
    if (!pool) pool = new MatrixPool;   // lives as long as the process
    return pool;
}

OPTMatrix<double>* MatrixPool::acquire(std::uint64_t rows, std::uint64_t cols) {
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
    auto entry = std::make_unique<OPTMatrix<double>>(rows, cols, false);
    entries.push_back(entry.get());
    ++entryCount;
    return entry.release();
}

OPTMatrix<double>* MatrixPool::next() {
    if (entryCount == 0) return nullptr;
    OPTMatrix<double>* entry = entries[cursor];
    cursor = (cursor + 1) % entryCount;
    return entry;
}
