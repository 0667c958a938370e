// Host element-wise math library.
#pragma once

#include <cstdint>

// out[k*incOut] = left[k*incLeft] - right[k*incRight] for k in [0, count).
template <typename T>
void Minus(T* out, const T* left, const T* right, std::int64_t incOut, std::int64_t incLeft,
           std::int64_t incRight, std::uint64_t count);

extern template void Minus<double>(double*, const double*, const double*, std::int64_t,
                                   std::int64_t, std::int64_t, std::uint64_t);
