// Checks shared by the fuzz targets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "dorvhost/host.h"
#include "dorvutil/matrix.h"

namespace dorvfuzz {

// A wrong answer: report where the check failed and stop, like a crash.
[[noreturn]] inline void finding(const char* file, int line) {
    std::fprintf(stderr, "finding: check at %s:%d failed\n", file, line);
    std::abort();
}

// Host arrays and blocks that one input leaves alive. The host lists every
// live array, so LeakSanitizer sees none of them as lost; only the workspace
// pool may keep arrays (its new entries) beyond the input.
class LeakCheck {
public:
    LeakCheck() : before_(dorvhost::counters()), poolBefore_(poolEntries()) {}
    bool clean() const {
        const dorvhost::HostCounters now = dorvhost::counters();
        return now.arraysLive - before_.arraysLive == poolEntries() - poolBefore_ &&
               now.blocksLive == before_.blocksLive;
    }

private:
    static std::uint64_t poolEntries() { return MatrixPool::instance()->getEntryCount(); }
    dorvhost::HostCounters before_;
    std::uint64_t poolBefore_;
};

}  // namespace dorvfuzz

#define DORV_FINDING() ::dorvfuzz::finding(__FILE__, __LINE__)
#define DORV_CHECK(condition)             \
    do {                                  \
        if (!(condition)) DORV_FINDING(); \
    } while (0)
