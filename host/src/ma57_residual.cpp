// Residuals of the symmetric matrix the factor object holds, for its
// iterative refinement.
#include <algorithm>
#include <cmath>

#include "dorvhost/symmetric_lower.h"
#include "ma57_internal.h"

namespace ma57 {

namespace {

// The stored entries, zero-based.
auto entriesOf(const LowerTriangle& lower, const double* values) {
    return [&lower, values](auto f) {
        for (std::size_t k = 0; k < lower.row.size(); ++k) f(lower.row[k] - 1, lower.col[k] - 1, values[k]);
    };
}

}  // namespace

double normInf(const LowerTriangle& lower, const double* values) {
    std::vector<double> rowSum(static_cast<std::size_t>(lower.n), 0.0);
    dorvhost::addSymmetricRowSums(entriesOf(lower, values), rowSum.data());
    return rowSum.empty() ? 0.0 : *std::max_element(rowSum.begin(), rowSum.end());
}

double backwardError(const LowerTriangle& lower, const double* values, double normA,
                     const double* x, const double* b, std::vector<double>& r) {
    const std::size_t n = static_cast<std::size_t>(lower.n);
    r.assign(b, b + n);
    dorvhost::addSymmetricProduct(entriesOf(lower, values), x, r.data(), -1.0);
    double rn = 0.0, xn = 0.0, bn = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        rn = std::max(rn, std::fabs(r[i]));
        xn = std::max(xn, std::fabs(x[i]));
        bn = std::max(bn, std::fabs(b[i]));
    }
    const double scale = normA * xn + bn;
    return scale > 0.0 ? rn / scale : rn;
}

}  // namespace ma57
