// Host element-wise math: difference of two strided arrays.
#include <cstdint>

#include "hxelementwise.h"

template <typename T>
void Minus(T* out, const T* left, const T* right, std::int64_t incOut, std::int64_t incLeft,
           std::int64_t incRight, std::uint64_t count) {
    const auto n = static_cast<std::int64_t>(count);
    if (incOut == 1 && incLeft == 1 && incRight == 1) {
        for (std::int64_t k = 0; k < n; ++k) out[k] = left[k] - right[k];
        return;
    }
    for (std::int64_t k = 0; k < n; ++k) out[k * incOut] = left[k * incLeft] - right[k * incRight];
}

template void Minus<double>(double*, const double*, const double*, std::int64_t, std::int64_t,
                            std::int64_t, std::uint64_t);
