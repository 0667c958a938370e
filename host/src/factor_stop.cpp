// The factor object's stop request (dorvhost::FactorStop): a stack of live
// requests per thread, the innermost of the calling thread asked.
#include "dorvhost/host.h"
#include "ma57_internal.h"

namespace {
thread_local const dorvhost::FactorStop* innermost = nullptr;
}  // namespace

namespace dorvhost {

FactorStop::FactorStop(std::function<bool()> shouldStop)
    : shouldStop_(std::move(shouldStop)), outer_(innermost) {
    innermost = this;
}

FactorStop::~FactorStop() { innermost = outer_; }

}  // namespace dorvhost

namespace ma57 {

void pollStop(const char* where) {
    if (innermost && innermost->shouldStop()) throw StopRequest{where};
}

}  // namespace ma57
