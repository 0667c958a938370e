// y += P x for a symmetric P held by its lower triangle in compressed
// columns: the one product of that form in the solver. T is the type the
// sums are kept in (double in the iterations, long double for the checks on
// the original data); value(k) gives stored entry k, so that a caller can
// replace the diagonal or leave entries out.
#pragma once

#include <cstdint>

namespace dorvqp {

template <typename T, typename Value>
void addSymmetricLowerProduct(std::int64_t n, const std::int64_t* colStart, const std::int64_t* rowIndex,
                              Value value, const double* x, T* y) {
    for (std::int64_t j = 0; j < n; ++j) {
        const T xj = x[j];
        T sum = 0;
        for (std::int64_t k = colStart[j]; k < colStart[j + 1]; ++k) {
            const std::int64_t i = rowIndex[k];
            const T v = value(k);
            if (i == j) {
                sum += v * xj;
            } else {
                y[i] += v * xj;
                sum += v * static_cast<T>(x[i]);
            }
        }
        y[j] += sum;
    }
}

}  // namespace dorvqp
