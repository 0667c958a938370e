// Allocation-fault sweeps. An operation runs once to count the host
// allocations (array creations and blocks) it makes; then once more for every
// k from 1 to that count with the k-th of them failing. For every k the sweep
// checks that the host's out-of-memory error reached the caller, that nothing
// the run made is left alive once its host scope has closed, that no workspace
// pool entry stays marked in use, and that the operation still works afterwards
// (`after`, which compares with a result taken before the sweep).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "dorvhost/host.h"
#include "dorvutil/matrix.h"

namespace dorvfault {

// Arrays that may legitimately outlive a run (the workspace pool's entries).
using KeptArrays = std::function<std::uint64_t()>;
inline std::uint64_t nothingKept() { return 0; }

struct Live {
    std::uint64_t arrays, blocks, kept;
};

inline Live live(const KeptArrays& kept) {
    const dorvhost::HostCounters c = dorvhost::counters();
    return Live{c.arraysLive, c.blocksLive, kept()};
}

// An entry left in use after its last holder is gone is lost to the pool for
// the rest of the process.
inline void expectPoolAllFree() {
    MatrixPool* pool = MatrixPool::instance();
    for (std::uint64_t i = 0; i < pool->getEntryCount(); ++i)
        EXPECT_EQ(pool->getEntry(i)->getUseCount(), 0u) << "pool entry " << i << " stays in use";
}

// Returns the number of allocations swept. The count can change between runs
// (a pool entry made by one run serves the next), so the sweep goes on until a
// run finishes before its k-th allocation.
template <class Operation, class After>
std::uint64_t sweepAllocations(Operation operation, After after, const KeptArrays& kept = nothingKept) {
    {
        dorvhost::HostScope scope;
        dorvhost::failAllocationAt(std::numeric_limits<std::uint64_t>::max());
        operation();
    }
    const std::uint64_t first = dorvhost::allocationsSinceArm();
    dorvhost::failAllocationAt(0);
    ::testing::Test::RecordProperty("allocations", std::to_string(first));
    EXPECT_GT(first, 0u) << "the operation makes no host allocation to fail";

    std::uint64_t k = 1;
    for (;; ++k) {
        SCOPED_TRACE("failing allocation " + std::to_string(k));
        const Live before = live(kept);
        bool raised = false;
        bool fired = false;
        {
            dorvhost::HostScope scope;
            dorvhost::failAllocationAt(k);
            try {
                operation();
            } catch (const dorvhost::HostError& error) {
                raised = true;
                EXPECT_EQ(error.identifier(), "host:outOfMemory") << error.text();
            }
            fired = dorvhost::allocationsSinceArm() >= k;
            dorvhost::failAllocationAt(0);
        }
        EXPECT_EQ(raised, fired) << (fired ? "the failed allocation did not reach the caller"
                                           : "an error without a failed allocation");
        const Live afterFault = live(kept);
        EXPECT_EQ(afterFault.arrays - before.arrays, afterFault.kept - before.kept)
            << "arrays left alive after the failure";
        EXPECT_EQ(afterFault.blocks, before.blocks) << "blocks left allocated after the failure";
        expectPoolAllFree();
        {
            dorvhost::HostScope scope;
            after();
        }
        if (!fired || ::testing::Test::HasFailure()) break;
        if (k > 10 * first + 100) {
            ADD_FAILURE() << "the allocations never end";
            break;
        }
    }
    return k - 1;
}

}  // namespace dorvfault
