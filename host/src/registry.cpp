// Bookkeeping of the stand-in host: live arrays and blocks, clean-up scopes,
// counters and fault injection.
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
ScopeRecord* innermostScope = nullptr;
HostCounters totals;
std::unordered_set<void*> liveBlocks;
std::uint64_t faultCountdown = 0;   // 0: off
std::uint64_t allocationsCounted = 0;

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
    left.swap(state_->arrays);
    for (HostArray* a : left) {
        a->scope = nullptr;
        destroyHostArray(a);
    }
    innermostScope = state_->outer;
    delete state_;
}

std::uint64_t HostScope::pendingArrays() const { return state_->arrays.size(); }

HostCounters counters() {
    HostCounters c = totals;
    c.blocksLive = liveBlocks.size();
    return c;
}

void resetCounters() {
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
    ++totals.arraysCreated;
    ++totals.arraysLive;
    attachToInnermostScope(a);
}

void noteArrayDestroyed(HostArray* a) {
    detachFromScope(a);
    ++totals.arraysDestroyed;
    --totals.arraysLive;
}

bool takeBlock(void* block) { return liveBlocks.erase(block) != 0; }

void addBlock(void* block) {
    liveBlocks.insert(block);
    ++totals.blocksAllocated;
}

void dropBlock(void* block) {
    if (takeBlock(block)) ++totals.blocksFreed;
}

}  // namespace dorvhost

using dorvhost::asHost;

void hxSetArrayScope(hxArray* a, int scope) {
    dorvhost::HostArray* h = asHost(a);
    dorvhost::detachFromScope(h);
    if (scope != 0) dorvhost::attachToInnermostScope(h);
}
