// Residuals of the symmetric matrix the factor object holds, for its
// iterative refinement.
#include <algorithm>
#include <cmath>

#include "ma57_internal.h"

namespace ma57 {

double normInf(const LowerTriangle& lower, const double* values) {
    std::vector<double> rowSum(static_cast<std::size_t>(lower.n), 0.0);
    for (std::size_t k = 0; k < lower.row.size(); ++k) {
        const MUMPS_INT i = lower.row[k] - 1, j = lower.col[k] - 1;
        rowSum[i] += std::fabs(values[k]);
        if (i != j) rowSum[j] += std::fabs(values[k]);
    }
    return rowSum.empty() ? 0.0 : *std::max_element(rowSum.begin(), rowSum.end());
}

double backwardError(const LowerTriangle& lower, const double* values, double normA,
                     const double* x, const double* b, std::vector<double>& r) {
    const std::size_t n = static_cast<std::size_t>(lower.n);
    r.assign(b, b + n);
    for (std::size_t k = 0; k < lower.row.size(); ++k) {
        const MUMPS_INT i = lower.row[k] - 1, j = lower.col[k] - 1;
        r[i] -= values[k] * x[j];
        if (i != j) r[j] -= values[k] * x[i];
    }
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
