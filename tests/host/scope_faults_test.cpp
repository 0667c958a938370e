// The host's automatic clean-up, its counters and fault injection.
#include <gtest/gtest.h>

#include "dorvhost/host.h"
#include "hxarray.h"
#include "testdata.h"

namespace {

TEST(HostScope, FreesWhatWasLeftAndKeepsWhatWasTakenOut) {
    std::uint64_t liveBefore = dorvhost::counters().arraysLive;
    hxArray* kept = nullptr;
    {
        dorvhost::HostScope call;
        hxCreateNumericMatrix_730(2, 2, hxDOUBLE_CLASS, hxREAL);   // left behind
        hxArray* destroyed = hxCreateSparse_730(2, 2, 1, hxREAL);
        hxDestroyArray(destroyed);
        kept = hxCreateNumericMatrix_730(1, 1, hxDOUBLE_CLASS, hxREAL);
        hxSetArrayScope(kept, 0);
        EXPECT_EQ(call.pendingArrays(), 1u);
    }
    EXPECT_EQ(dorvhost::counters().arraysLive, liveBefore + 1);
    hxGetPr(kept)[0] = 1.0;   // still valid after the scope closed
    hxDestroyArray(kept);
    EXPECT_EQ(dorvhost::counters().arraysLive, liveBefore);
}

TEST(HostScope, ArraysBelongToTheInnermostScope) {
    dorvhost::HostScope outer;
    hxCreateNumericMatrix_730(1, 1, hxDOUBLE_CLASS, hxREAL);
    {
        dorvhost::HostScope inner;
        hxCreateNumericMatrix_730(1, 1, hxDOUBLE_CLASS, hxREAL);
        hxCreateNumericMatrix_730(1, 1, hxDOUBLE_CLASS, hxREAL);
        EXPECT_EQ(inner.pendingArrays(), 2u);
    }
    EXPECT_EQ(outer.pendingArrays(), 1u);
}

TEST(HostScope, ScopeOtherThanZeroPutsAnArrayBackUnderCleanUp) {
    dorvhost::HostScope call;
    hxArray* a = hxCreateNumericMatrix_730(1, 1, hxDOUBLE_CLASS, hxREAL);
    hxSetArrayScope(a, 0);
    EXPECT_EQ(call.pendingArrays(), 0u);
    hxSetArrayScope(a, 1);
    EXPECT_EQ(call.pendingArrays(), 1u);
}

TEST(HostCounters, CountCreationsDestructionsAndBlocks) {
    dorvhost::resetCounters();
    dorvhost::HostScope call;
    hxArray* a = hxCreateNumericMatrix_730(1, 1, hxDOUBLE_CLASS, hxREAL);
    hxDuplicateArray(a);
    hxDestroyArray(a);
    void* block = hxMallocExCheck(8);
    dorvhost::HostCounters c = dorvhost::counters();
    EXPECT_EQ(c.arraysCreated, 2u);
    EXPECT_EQ(c.arraysDestroyed, 1u);
    EXPECT_EQ(c.blocksAllocated, 1u);
    EXPECT_EQ(c.blocksLive, 1u);
    hxFreeEx(block);
    EXPECT_EQ(dorvhost::counters().blocksLive, 0u);
}

TEST(FaultInjection, TheKthAllocationFailsOnceAndLeavesNothingBehind) {
    dorvhost::HostScope call;
    std::uint64_t liveBefore = dorvhost::counters().arraysLive;
    dorvhost::failAllocationAt(3);
    hxArray* first = hxCreateNumericMatrix_730(1, 1, hxDOUBLE_CLASS, hxREAL);
    void* second = hxMallocExCheck(16);
    EXPECT_HOST_ERROR(hxCreateSparse_730(4, 4, 4, hxREAL), "host:outOfMemory",
                      "Out of memory (injected fault).");
    EXPECT_EQ(dorvhost::allocationsSinceArm(), 3u);
    EXPECT_EQ(dorvhost::counters().arraysLive, liveBefore + 1);
    hxArray* after = hxCreateSparse_730(4, 4, 4, hxREAL);   // the fault fires once
    EXPECT_NE(after, nullptr);
    hxFreeEx(second);
    hxDestroyArray(first);
    dorvhost::failAllocationAt(0);
}

}  // namespace
