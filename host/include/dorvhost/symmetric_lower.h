// Products and row sums of a symmetric matrix held by the entries of one
// triangle: the factor object's residuals and the tools' and benchmarks'
// checks walk their matrices (triplets, compressed columns) through these.
// forEach(f) calls f(i, j, v) for every stored entry, zero-based.
#pragma once

#include <cmath>

namespace dorvhost {

// y += alpha A x.
template <typename ForEach>
void addSymmetricProduct(ForEach forEach, const double* x, double* y, double alpha = 1.0) {
    forEach([&](auto i, auto j, double v) {
        const double a = alpha * v;
        y[i] += a * x[j];
        if (i != j) y[j] += a * x[i];
    });
}

// sums[i] += the absolute values of row i's entries.
template <typename ForEach>
void addSymmetricRowSums(ForEach forEach, double* sums) {
    forEach([&](auto i, auto j, double v) {
        sums[i] += std::fabs(v);
        if (i != j) sums[j] += std::fabs(v);
    });
}

}  // namespace dorvhost
