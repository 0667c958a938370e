// Failure switch for the non-throwing operator new, which the library uses
// where the host's allocator is not involved (the factor object). The program
// replaces that operator; unarmed it behaves as the standard one.
#pragma once

#include <cstdint>

namespace dorvfault {
// The k-th non-throwing allocation from now on (k >= 1) gives null; 0 switches
// it off. Returns how many have been made since the last arm.
void failNothrowNewAt(std::uint64_t k);
std::uint64_t nothrowNewsSinceArm();
}  // namespace dorvfault
