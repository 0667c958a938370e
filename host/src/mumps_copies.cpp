// The copies of MUMPS (mumps_copies.h): which instance runs where, one job
// at a time per copy, and what a fork leaves of them.
#include "mumps_copies.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>   // scotch.h needs the fixed-width types first
#include <scotch/scotch.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "mumps_call.h"

extern "C" int openblas_get_num_threads(void);

namespace ma57 {

class MumpsCopy {
public:
    DmumpsEntry dmumps = nullptr;
    void (*scotchRandomSeed)(SCOTCH_Num) = nullptr;
    void (*scotchRandomReset)() = nullptr;
    std::mutex jobs;              // held for each job
    bool lost = false;            // in a job when the process forked (child only)
    int instances = 0;            // under the registry's lock
};

namespace {

constexpr int kJobEnd = -2;
constexpr SCOTCH_Num kScotchSeed = 1;

struct Registry {
    std::mutex lock;
    std::vector<std::unique_ptr<MumpsCopy>> copies;
    bool loadingFailed = false;   // the loader refused once: it will again
};

Registry& registry() {
    static Registry* r = [] {
        // Scotch draws random numbers, and with several threads its
        // orderings depend on their timing too: it orders with one thread
        // (and each analysis reseeds it, runOn). Set once, before any copy
        // is loaded: each namespace's C library takes the environment as it
        // is when it loads, and setenv is not safe while other threads read
        // the environment.
        setenv("SCOTCH_PTHREAD_NUMBER", "1", 1);
        auto* made = new Registry;   // lives as long as the process: instances may end at exit
        auto linked = std::make_unique<MumpsCopy>();
        linked->dmumps = dmumps_c;
        linked->scotchRandomSeed = SCOTCH_randomSeed;
        linked->scotchRandomReset = SCOTCH_randomReset;
        made->copies.push_back(std::move(linked));
        return made;
    }();
    return *r;
}

thread_local MumpsCopy* threadsCopy = nullptr;

template <class F>
F symbol(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
}

// Another copy of the linked library, in a namespace of its own, with the
// BLAS threads the process's own copy has. Null when the loader refuses.
std::unique_ptr<MumpsCopy> loadCopy() {
    Dl_info linked;
    if (dladdr(reinterpret_cast<void*>(&dmumps_c), &linked) == 0 || !linked.dli_fname) return nullptr;
    void* library = dlmopen(LM_ID_NEWLM, linked.dli_fname, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto copy = std::make_unique<MumpsCopy>();
    copy->dmumps = symbol<DmumpsEntry>(library, "dmumps_c");
    copy->scotchRandomSeed = symbol<void (*)(SCOTCH_Num)>(library, "SCOTCH_randomSeed");
    copy->scotchRandomReset = symbol<void (*)()>(library, "SCOTCH_randomReset");
    if (!copy->dmumps || !copy->scotchRandomSeed || !copy->scotchRandomReset) return nullptr;   // never unloaded
    if (auto setThreads = symbol<void (*)(int)>(library, "openblas_set_num_threads"))
        setThreads(openblas_get_num_threads());
    return copy;
}

MumpsCopy* idleCopy(Registry& r) {
    if (threadsCopy && !threadsCopy->lost && threadsCopy->instances == 0) return threadsCopy;
    for (auto& copy : r.copies)
        if (!copy->lost && copy->instances == 0) return copy.get();
    return nullptr;
}

MumpsCopy* leastUsedCopy(Registry& r) {
    MumpsCopy* least = nullptr;
    for (auto& copy : r.copies)
        if (!copy->lost && (!least || copy->instances < least->instances)) least = copy.get();
    return least;
}

// A fork copies the registry as it stands; only the forking thread goes on
// in the child. The registry's lock is taken around the fork so that the
// child's is free and its lists whole. A copy whose job lock another thread
// held stays locked, and in the middle of that job, in the child: it is lost
// there (its lock is never taken again).
void beforeFork() { registry().lock.lock(); }
void afterForkInParent() { registry().lock.unlock(); }
void afterForkInChild() {
    Registry& r = registry();
    for (auto& copy : r.copies) {
        if (copy->jobs.try_lock()) copy->jobs.unlock();
        else copy->lost = true;
    }
    r.lock.unlock();
}

[[maybe_unused]] const bool forkHandled = [] {
    registry();
    return pthread_atfork(beforeFork, afterForkInParent, afterForkInChild) == 0;
}();

}  // namespace

MumpsCopy& copyForNewInstance() {
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.lock);
    MumpsCopy* chosen = threadsCopy && !threadsCopy->lost && threadsCopy->instances > 0 ? threadsCopy : idleCopy(r);
    if (!chosen && mayLoadMumpsCopies() && !r.loadingFailed &&
        static_cast<int>(r.copies.size()) < kMaxMumpsCopies) {
        if (std::unique_ptr<MumpsCopy> loaded = loadCopy()) {
            r.copies.push_back(std::move(loaded));
            chosen = r.copies.back().get();
        } else {
            r.loadingFailed = true;
        }
    }
    if (!chosen) chosen = leastUsedCopy(r);
    // Every copy lost (a child forked while all were busy): the linked one
    // anyway, whose jobs then fail.
    if (!chosen) chosen = r.copies.front().get();
    ++chosen->instances;
    threadsCopy = chosen;
    return *chosen;
}

void instanceEnded(MumpsCopy& copy) {
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.lock);
    --copy.instances;
}

void runOn(MumpsCopy& copy, DMUMPS_STRUC_C& id, bool seedScotch) {
    if (copy.lost) {
        if (id.job != kJobEnd) id.infog[0] = id.info[0] = kLostCopyError;
        return;
    }
    const std::lock_guard<std::mutex> lock(copy.jobs);
    if (seedScotch) {
        copy.scotchRandomSeed(kScotchSeed);
        copy.scotchRandomReset();
    }
    runMumps(copy.dmumps, id);
}

int mumpsCopiesLoaded() {
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.lock);
    return static_cast<int>(r.copies.size());
}

}  // namespace ma57
