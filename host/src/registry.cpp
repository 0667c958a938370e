// Bookkeeping of the stand-in host: live arrays and blocks, clean-up scopes,
// counters and fault injection.
//
// Threads: a clean-up scope is a host call, so each thread has its own stack
// of open scopes and an array joins the innermost one of the thread that
// creates it. The scopes' sets, the live blocks and the counters are the
// process's, under one lock, so that an array or block may be destroyed by
// another thread than the one that made it. The injected fault is armed for
// the thread that arms it.
#include <pthread.h>

#include <mutex>
#include <unordered_set>

#include "dorvhost/host.h"
#include "host_internal.h"

namespace dorvhost {

struct ScopeRecord {
    std::unordered_set<HostArray*> arrays;
    ScopeRecord* outer = nullptr;
};

struct HostScope::State : ScopeRecord {};

namespace {
thread_local ScopeRecord* innermostScope = nullptr;
thread_local std::uint64_t faultCountdown = 0;   // 0: off
thread_local std::uint64_t allocationsCounted = 0;

// What the lock guards: every scope's set and each array's scope field, the
// live blocks and the totals.
std::mutex bookkeeping;
HostCounters totals;
std::unordered_set<void*> liveBlocks;

// A fork waits for the lock, so that the child's is free and the sets whole.
[[maybe_unused]] const bool forkHandled =
    pthread_atfork([] { bookkeeping.lock(); }, [] { bookkeeping.unlock(); }, [] { bookkeeping.unlock(); }) == 0;

// The callers below hold the lock.
void detachFromScope(HostArray* a) {
    if (a->scope) {
        a->scope->arrays.erase(a);
        a->scope = nullptr;
    }
}

// Outside every scope an array is the caller's to destroy.
void attachToInnermostScope(HostArray* a) {
    if (innermostScope) {
        a->scope = innermostScope;
        innermostScope->arrays.insert(a);
    }
}
}  // namespace

HostScope::HostScope() : state_(new State) {
    state_->outer = innermostScope;
    innermostScope = state_;
}

HostScope::~HostScope() {
    // Destroying an array erases it from the set: take them out first.
    std::unordered_set<HostArray*> left;
    {
        const std::lock_guard<std::mutex> lock(bookkeeping);
        left.swap(state_->arrays);
        for (HostArray* a : left) a->scope = nullptr;
    }
    for (HostArray* a : left) destroyHostArray(a);
    innermostScope = state_->outer;
    delete state_;
}

std::uint64_t HostScope::pendingArrays() const {
    const std::lock_guard<std::mutex> lock(bookkeeping);
    return state_->arrays.size();
}

HostCounters counters() {
    const std::lock_guard<std::mutex> lock(bookkeeping);
    HostCounters c = totals;
    c.blocksLive = liveBlocks.size();
    return c;
}

void resetCounters() {
    const std::lock_guard<std::mutex> lock(bookkeeping);
    std::uint64_t live = totals.arraysLive;
    totals = HostCounters{};
    totals.arraysLive = live;
}

void failAllocationAt(std::uint64_t k) {
    faultCountdown = k;
    allocationsCounted = 0;
}

std::uint64_t allocationsSinceArm() { return allocationsCounted; }

void countAllocation() {
    ++allocationsCounted;
    if (faultCountdown != 0 && --faultCountdown == 0) {
        hxErrMsgIdAndTxt("host:outOfMemory", "Out of memory (injected fault).");
    }
}

void noteArrayCreated(HostArray* a) {
    const std::lock_guard<std::mutex> lock(bookkeeping);
    ++totals.arraysCreated;
    ++totals.arraysLive;
    attachToInnermostScope(a);
}

void noteArrayDestroyed(HostArray* a) {
    const std::lock_guard<std::mutex> lock(bookkeeping);
    detachFromScope(a);
    ++totals.arraysDestroyed;
    --totals.arraysLive;
}

bool takeBlock(void* block) {
    const std::lock_guard<std::mutex> lock(bookkeeping);
    return liveBlocks.erase(block) != 0;
}

void addBlock(void* block) {
    const std::lock_guard<std::mutex> lock(bookkeeping);
    liveBlocks.insert(block);
    ++totals.blocksAllocated;
}

void dropBlock(void* block) {
    const std::lock_guard<std::mutex> lock(bookkeeping);
    if (liveBlocks.erase(block) != 0) ++totals.blocksFreed;
}

}  // namespace dorvhost

using dorvhost::asHost;

void hxSetArrayScope(hxArray* a, int scope) {
    dorvhost::HostArray* h = asHost(a);
    const std::lock_guard<std::mutex> lock(dorvhost::bookkeeping);
    dorvhost::detachFromScope(h);
    if (scope != 0) dorvhost::attachToInnermostScope(h);
}
