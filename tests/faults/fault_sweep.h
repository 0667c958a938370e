// Allocation-fault sweeps. An operation runs once to count the host
// allocations (array creations and blocks) it makes; then once more for every
// k from 1 to that count with the k-th of them failing. For every k the sweep
// checks that the host's out-of-memory error reached the caller, that nothing
// the run made is left alive once its host scope has closed, and that the
// operation still works afterwards (`after`, which compares with a result taken
// before the sweep).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "dorvhost/host.h"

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

// Returns the number of allocations swept.
template <class Operation, class After>
std::uint64_t sweepAllocations(Operation operation, After after, const KeptArrays& kept = nothingKept) {
    {
        dorvhost::HostScope scope;
        dorvhost::failAllocationAt(std::numeric_limits<std::uint64_t>::max());
        operation();
    }
    const std::uint64_t total = dorvhost::allocationsSinceArm();
    ::testing::Test::RecordProperty("allocations", std::to_string(total));
    dorvhost::failAllocationAt(0);
    EXPECT_GT(total, 0u) << "the operation makes no host allocation to fail";

    for (std::uint64_t k = 1; k <= total; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
        const Live before = live(kept);
        bool raised = false;
        {
            dorvhost::HostScope scope;
            dorvhost::failAllocationAt(k);
            try {
                operation();
            } catch (const dorvhost::HostError& error) {
                raised = true;
                EXPECT_EQ(error.identifier(), "host:outOfMemory") << error.text();
            }
            dorvhost::failAllocationAt(0);
        }
        EXPECT_TRUE(raised) << "the failed allocation did not reach the caller";
        const Live afterFault = live(kept);
        EXPECT_EQ(afterFault.arrays - before.arrays, afterFault.kept - before.kept)
            << "arrays left alive after the failure";
        EXPECT_EQ(afterFault.blocks, before.blocks) << "blocks left allocated after the failure";
        {
            dorvhost::HostScope scope;
            after();
        }
        if (::testing::Test::HasFailure()) break;   // one k's report is enough to act on
    }
    return total;
}

}  // namespace dorvfault
