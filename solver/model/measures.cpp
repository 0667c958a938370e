/*
 * Sums products with P, A and their transposes in long double and reduces them to a few worst-case
 * numbers for a point, a Farkas certificate or a ray. Each measure accumulates its vectors from
 * the triplets of A, takes largest magnitudes or violations, and rounds to double only at the end.
 * Multipliers are indexed by data row, so a user's y and z pass through rowMultipliers first. Free
 * variables have no row and are handled apart. Maxima skip NaN, so each measure finishes by
 * testing its inputs and overwriting the affected results with NaN.
 */
#include "measures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "symmetric_product.h"

namespace dorvqp {
namespace {

using Sum = long double;

// y += P x with P held by its lower triangle.
void addP(const QpData& d, const std::vector<double>& x, std::vector<Sum>& y) {
    addSymmetricLowerProduct<Sum>(d.n, d.P.colStart.data(), d.P.row.data(),
                                  [&](std::int64_t k) { return static_cast<Sum>(d.P.value[k]); }, x.data(), y.data());
}

// Per variable, whether a bound row holds its bounds.
std::vector<char> boundedVariables(const QpData& d) {
    std::vector<char> bounded(static_cast<std::size_t>(d.n), 0);
    for (std::int64_t j : d.boundVariable) bounded[j] = 1;
    return bounded;
}

// y_i x the side it pushes: u_i y_i for y_i > 0, l_i y_i for y_i < 0; +inf
// when that side is infinite.
Sum supportTerm(double lo, double hi, double w) {
    // A zero w falls through to 0 even on an infinite side, which avoids 0 times infinity. With l
    // = 2, u = 5, a w of -3 gives -6 and a w of 3 gives 15.
    if (w > 0.0) return isFiniteBound(hi) ? static_cast<Sum>(hi) * w : std::numeric_limits<Sum>::infinity();
    if (w < 0.0) return isFiniteBound(lo) ? static_cast<Sum>(lo) * w : std::numeric_limits<Sum>::infinity();
    return 0.0L;
}

// How far v leaves the cone {v <= 0 where hi is finite, v >= 0 where lo is}.
double coneExcess(double lo, double hi, Sum v) {
    double excess = 0.0;
    // With both sides finite the cone is {0} and the result is |v|; with neither it is 0. For hi
    // alone finite, v = 0.3 gives 0.3 and v = -0.3 gives 0.
    if (isFiniteBound(hi) && v > 0.0L) excess = static_cast<double>(v);
    if (isFiniteBound(lo) && v < 0.0L) excess = std::max(excess, static_cast<double>(-v));
    return excess;
}

bool allFinite(const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double e) { return std::isfinite(e); });
}

double largest(const std::vector<Sum>& v) {
    double m = 0.0;
    for (Sum e : v) m = std::max(m, static_cast<double>(std::fabs(e)));
    return m;
}

}  // namespace

void measurePoint(const QpData& d, const std::vector<double>& x, const std::vector<double>& w,
                  const std::vector<double>& freeZ, PointMeasure& m) {
    // The products are added onto what the vectors hold, so reused storage must be reset here;
    // dual starts from q instead of zero.
    m.px.assign(static_cast<std::size_t>(d.n), 0.0L);
    addP(d, x, m.px);
    Sum xPx = 0.0L, qx = 0.0L;
    for (std::int64_t j = 0; j < d.n; ++j) xPx += m.px[j] * x[j], qx += static_cast<Sum>(d.q[j]) * x[j];
    m.objective = static_cast<double>(0.5L * xPx + qx + d.r);
    m.dual.assign(d.q.begin(), d.q.end());
    addP(d, x, m.dual);
    m.ax.assign(static_cast<std::size_t>(d.m), 0.0L);
    for (std::size_t k = 0; k < d.A.size(); ++k) {
        const auto i = d.A.row[k], j = d.A.col[k];
        const Sum v = d.A.value[k];
        // One pass over the triplets builds both A'w and A x, so their order does not matter.
        m.dual[j] += v * w[i];
        m.ax[i] += v * x[j];
    }
    m.signViolation = 0.0;
    if (!freeZ.empty()) {
        const std::vector<char> bounded = boundedVariables(d);
        for (std::int64_t j = 0; j < d.n; ++j)
            if (!bounded[j]) {
                m.dual[j] += freeZ[j];
                // A free variable has no bound for z to push against, so its whole magnitude
                // counts as a violation.
                m.signViolation = std::max(m.signViolation, std::fabs(freeZ[j]));
            }
    }
    m.dualResidual = largest(m.dual);
    m.primalResidual = 0.0;
    for (std::int64_t i = 0; i < d.m; ++i) {
        // A negative difference means the side holds, and the running maximum drops it: l = 2, u =
        // 4 and a row value of 5 give -3 and 1, so 1 counts.
        if (isFiniteBound(d.l[i])) m.primalResidual = std::max(m.primalResidual, static_cast<double>(d.l[i] - m.ax[i]));
        if (isFiniteBound(d.u[i])) m.primalResidual = std::max(m.primalResidual, static_cast<double>(m.ax[i] - d.u[i]));
        if ((w[i] > 0.0 && !isFiniteBound(d.u[i])) || (w[i] < 0.0 && !isFiniteBound(d.l[i])))
            m.signViolation = std::max(m.signViolation, std::fabs(w[i]));
    }
    // A vector with a NaN or an infinity is no point: the sums above pass
    // over NaN (std::max, comparisons), so what depends on it is NaN outright.
    if (!allFinite(w) || !allFinite(freeZ)) m.dualResidual = m.signViolation = NAN;
    // This comes last because x enters the objective and both residuals. With only w or freeZ
    // non-finite, the objective and primal residual keep their values.
    if (!allFinite(x)) m.objective = m.primalResidual = m.dualResidual = m.signViolation = NAN;
}

std::vector<double> rowMultipliers(const QpData& d, const std::vector<double>& y, const std::vector<double>& z) {
    std::vector<double> w(y);
    // Bound rows follow the rows of y in boundVariable's order; the data's row numbering has to
    // match, since the callers index w by row.
    for (std::int64_t j : d.boundVariable) w.push_back(z.empty() ? 0.0 : z[j]);
    return w;
}

FarkasMeasures measureFarkas(const QpData& d, const std::vector<double>& y, const std::vector<double>& z) {
    const std::vector<double> w = rowMultipliers(d, y, z);
    FarkasMeasures f;
    std::vector<Sum> aty(static_cast<std::size_t>(d.n), 0.0L);
    for (std::size_t k = 0; k < d.A.size(); ++k) aty[d.A.col[k]] += static_cast<Sum>(d.A.value[k]) * w[d.A.row[k]];
    const std::vector<char> bounded = boundedVariables(d);
    Sum support = 0.0L;
    for (std::int64_t j = 0; j < d.n; ++j)
        if (!bounded[j]) {
            aty[j] += z[j];
            // Both sides are infinite here, so a nonzero z makes the support +inf.
            support += supportTerm(-HUGE_VAL, HUGE_VAL, z[j]);
        }
    // Infinite terms are only ever +inf, so they cannot cancel into a NaN.
    for (std::int64_t i = 0; i < d.m; ++i) support += supportTerm(d.l[i], d.u[i], w[i]);
    for (double v : w) f.size = std::max(f.size, std::fabs(v));
    for (double v : z) f.size = std::max(f.size, std::fabs(v));
    f.residual = largest(aty);
    f.support = static_cast<double>(support);
    if (!allFinite(y) || !allFinite(z)) f.size = f.residual = f.support = NAN;
    return f;
}

RayMeasures measureRay(const QpData& d, const std::vector<double>& dir) {
    RayMeasures r;
    std::vector<Sum> pd(static_cast<std::size_t>(d.n), 0.0L), ad(static_cast<std::size_t>(d.m), 0.0L);
    addP(d, dir, pd);
    Sum slope = 0.0L;
    for (std::int64_t j = 0; j < d.n; ++j) {
        slope += static_cast<Sum>(d.q[j]) * dir[j];
        r.size = std::max(r.size, std::fabs(dir[j]));
    }
    for (std::size_t k = 0; k < d.A.size(); ++k) ad[d.A.row[k]] += static_cast<Sum>(d.A.value[k]) * dir[d.A.col[k]];
    for (std::int64_t i = 0; i < d.m; ++i) r.coneViolation = std::max(r.coneViolation, coneExcess(d.l[i], d.u[i], ad[i]));
    // This is the largest entry of |P dir|, not the quadratic form dir'P dir. Like slope and
    // coneViolation it scales with dir and is not divided by size here.
    r.curvature = largest(pd);
    r.slope = static_cast<double>(slope);
    if (!allFinite(dir)) r.size = r.curvature = r.slope = r.coneViolation = NAN;
    return r;
}

}  // namespace dorvqp
