// Products of a compressed-column matrix, or of its transpose, with a dense
// vector. Plain loops over the three arrays; they allocate nothing. y never
// overlaps the operands, which lets the compiler keep loads ahead of stores.
#include <algorithm>
#include <cstdint>

#include "dorvutil/matrix.h"

void ccsTimesVector(double* __restrict y, const double* pr, const std::uint64_t* ir, const std::uint64_t* jc,
                    std::uint64_t m, std::uint64_t n, const double* x) {
    if (m > 0) std::fill(y, y + m, 0.0);
    for (std::uint64_t j = 0; j < n; ++j) {
        const double xj = x[j];
        for (std::uint64_t k = jc[j]; k < jc[j + 1]; ++k) y[ir[k]] += xj * pr[k];
    }
}

void ccsTransposeTimesVector(double* __restrict y, const double* pr, const std::uint64_t* ir,
                             const std::uint64_t* jc, std::uint64_t /*m*/, std::uint64_t n,
                             const double* x) {
    for (std::uint64_t j = 0; j < n; ++j) {
        double sum = 0.0;
        for (std::uint64_t k = jc[j]; k < jc[j + 1]; ++k) sum += x[ir[k]] * pr[k];
        y[j] = sum;
    }
}
