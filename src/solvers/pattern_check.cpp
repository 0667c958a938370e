/*
 * Checks a compressed-column pattern in an order where each test makes the next one safe to run:
 * sizes first, then pointers, then column starts, then row indices. It stops at the first fault
 * and returns a string literal, which the caller must not free.
 */
#include "solvers/pattern_check.h"

#include <limits>

namespace dorv {

const char* compressedColumnFault(const std::int64_t* ir, const std::int64_t* jc, std::int64_t n,
                                  std::int64_t nnz) {
    if (n < 0) return "Matrix order must not be negative; can not factor (symbolic).";
    if (n > std::numeric_limits<std::int32_t>::max())
        return "Matrix order exceeds the 32-bit indices of the factorization; can not factor "
               "(symbolic).";
    if (nnz < 0) return "Number of stored entries must not be negative; can not factor (symbolic).";
    if (!jc) return "Column starts are missing; can not factor (symbolic).";
    if (nnz > 0 && !ir) return "Row indices are missing; can not factor (symbolic).";
    if (jc[0] != 0) return "First column start must be 0; can not factor (symbolic).";
    // Reads n + 1 starts in total. For n = 3, the starts 0, 2, 1, 3 fail at j = 1 because 1 < 2.
    for (std::int64_t j = 0; j < n; ++j)
        if (jc[j + 1] < jc[j]) return "Column starts must not decrease; can not factor (symbolic).";
    if (jc[n] != nnz)
        return "Last column start must equal the number of stored entries; can not factor "
               "(symbolic).";
    for (std::int64_t p = 0; p < nnz; ++p)
        if (ir[p] < 0 || ir[p] >= n)
            return "Row index outside the matrix; can not factor (symbolic).";
    return nullptr;
}

}  // namespace dorv
