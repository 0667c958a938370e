#include "nothrow_new_fault.h"

#include <new>

namespace {
std::uint64_t countdown = 0;
std::uint64_t counted = 0;
}  // namespace

namespace dorvfault {
void failNothrowNewAt(std::uint64_t k) {
    countdown = k;
    counted = 0;
}
std::uint64_t nothrowNewsSinceArm() { return counted; }
}  // namespace dorvfault

// As the standard's: the throwing operator new with the exception caught, so
// that the matching operator delete (and a sanitizer's bookkeeping) applies.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++counted;
    if (countdown != 0 && --countdown == 0) return nullptr;
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
