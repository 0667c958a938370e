#include "original_measures.h"

#include <algorithm>
#include <cmath>

#include "qp_data.h"
#include "symmetric_product.h"

namespace dorvqp {

double OriginalMeasures::distance(const Settings& s) const {
    const double relativeGap = gap / std::max(1.0, std::fabs(solution.objective));
    return std::max({solution.primalResidual / s.tolerance, solution.dualResidual / s.tolerance,
                     solution.signViolation / s.tolerance, relativeGap / s.gapTolerance});
}

OriginalMeasures measureOnOriginal(const Problem& problem, const std::vector<double>& x, const std::vector<double>& y,
                                   const std::vector<double>& z) {
    OriginalMeasures m;
    m.solution = measureSolution(problem, x, y, z);
    // The dual objective -1/2 x'Px + r - the sides the multipliers push
    // (a side that is not there counts nothing: that is a sign violation).
    const QpData d = normalise(problem);
    std::vector<long double> px(d.n, 0.0L);
    addSymmetricLowerProduct<long double>(d.n, d.P.colStart.data(), d.P.row.data(),
                                          [&](std::int64_t k) { return static_cast<long double>(d.P.value[k]); },
                                          x.data(), px.data());
    long double xPx = 0.0L, qx = 0.0L, support = 0.0L;
    for (std::int64_t j = 0; j < d.n; ++j) xPx += px[j] * x[j], qx += static_cast<long double>(d.q[j]) * x[j];
    auto push = [&](double lo, double hi, double w) {
        if (w > 0.0 && isFiniteBound(hi)) support += static_cast<long double>(hi) * w;
        if (w < 0.0 && isFiniteBound(lo)) support += static_cast<long double>(lo) * w;
    };
    for (std::int64_t i = 0; i < d.userRows; ++i) push(d.l[i], d.u[i], y[i]);
    for (std::size_t k = 0; k < d.boundVariable.size(); ++k)
        if (!z.empty()) push(d.l[d.userRows + k], d.u[d.userRows + k], z[d.boundVariable[k]]);
    const long double primal = 0.5L * xPx + qx, dual = -0.5L * xPx - support;
    m.gap = static_cast<double>(std::fabs(primal - dual));
    return m;
}

}  // namespace dorvqp
