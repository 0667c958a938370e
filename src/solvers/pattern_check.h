// Validation of a compressed-column pattern before it reaches the factor
// object, which indexes with 32-bit integers.
#pragma once

#include <cstdint>

namespace dorv {

// Null when the pattern of an order-n matrix with nnz stored entries is a
// valid compressed-column pattern that the factor object can index; else the
// text of the first fault found.
const char* compressedColumnFault(const std::int64_t* ir, const std::int64_t* jc, std::int64_t n,
                                  std::int64_t nnz);

}  // namespace dorv
