// Checks on the problem's own data, summed in long double.
#include "dorvqp/check.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qp_data.h"
#include "symmetric_product.h"

namespace dorvqp {
namespace {

using Sum = long double;

void requireSize(const Problem& p, const std::vector<double>& v, std::int64_t n, const char* what) {
    if (static_cast<std::int64_t>(v.size()) != n)
        throw BadInput((p.name.empty() ? std::string("problem") : p.name) + ": " + what + " has " +
                       std::to_string(v.size()) + " entries, expected " + std::to_string(n));
}

// y += P x with P held by its lower triangle.
void addP(const QpData& d, const std::vector<double>& x, std::vector<Sum>& y) {
    addSymmetricLowerProduct<Sum>(d.n, d.P.colStart.data(), d.P.row.data(),
                                  [&](std::int64_t k) { return static_cast<Sum>(d.P.value[k]); }, x.data(), y.data());
}

// The row multipliers of QpData (bound rows included) from y and z.
std::vector<double> rowMultipliers(const QpData& d, const std::vector<double>& y, const std::vector<double>& z) {
    std::vector<double> w(y);
    for (std::int64_t j : d.boundVariable) w.push_back(z.empty() ? 0.0 : z[j]);
    return w;
}

// y_i x the side it pushes: u_i y_i for y_i > 0, l_i y_i for y_i < 0; +inf
// when that side is infinite.
Sum supportTerm(double lo, double hi, double w) {
    if (w > 0.0) return isFiniteBound(hi) ? static_cast<Sum>(hi) * w : std::numeric_limits<Sum>::infinity();
    if (w < 0.0) return isFiniteBound(lo) ? static_cast<Sum>(lo) * w : std::numeric_limits<Sum>::infinity();
    return 0.0L;
}

// How far v leaves the cone {v <= 0 where hi is finite, v >= 0 where lo is}.
double coneExcess(double lo, double hi, Sum v) {
    double excess = 0.0;
    if (isFiniteBound(hi) && v > 0.0L) excess = static_cast<double>(v);
    if (isFiniteBound(lo) && v < 0.0L) excess = std::max(excess, static_cast<double>(-v));
    return excess;
}

double largest(const std::vector<Sum>& v) {
    double m = 0.0;
    for (Sum e : v) m = std::max(m, static_cast<double>(std::fabs(e)));
    return m;
}

}  // namespace

SolutionMeasures measureSolution(const Problem& p, const std::vector<double>& x, const std::vector<double>& y,
                                 const std::vector<double>& z) {
    const QpData d = normalise(p);
    requireSize(p, x, p.n, "x");
    requireSize(p, y, p.m, "y");
    if (!z.empty()) requireSize(p, z, p.n, "z");
    const std::vector<double> w = rowMultipliers(d, y, z);
    std::vector<Sum> px(p.n, 0.0L), ax(d.m, 0.0L);
    addP(d, x, px);
    SolutionMeasures s;
    Sum xPx = 0.0L, qx = 0.0L;
    for (std::int64_t j = 0; j < p.n; ++j) xPx += px[j] * x[j], qx += static_cast<Sum>(d.q[j]) * x[j];
    s.objective = static_cast<double>(0.5L * xPx + qx + d.r) * (d.negated ? -1.0 : 1.0);
    std::vector<Sum> dual(px);
    for (std::int64_t j = 0; j < p.n; ++j) dual[j] += d.q[j];
    for (std::size_t k = 0; k < d.A.size(); ++k) {
        const auto i = d.A.row[k], j = d.A.col[k];
        ax[i] += static_cast<Sum>(d.A.value[k]) * x[j];
        // A free variable's z (no bound row) still enters the stationarity.
        dual[j] += static_cast<Sum>(d.A.value[k]) * w[i];
    }
    std::vector<char> bounded(p.n, 0);
    for (std::int64_t j : d.boundVariable) bounded[j] = 1;
    for (std::int64_t j = 0; j < p.n; ++j)
        if (!z.empty() && !bounded[j]) {
            dual[j] += z[j];
            s.signViolation = std::max(s.signViolation, std::fabs(z[j]));
        }
    s.dualResidual = largest(dual);
    for (std::int64_t i = 0; i < d.m; ++i) {
        if (isFiniteBound(d.l[i])) s.primalResidual = std::max(s.primalResidual, static_cast<double>(d.l[i] - ax[i]));
        if (isFiniteBound(d.u[i])) s.primalResidual = std::max(s.primalResidual, static_cast<double>(ax[i] - d.u[i]));
        if ((w[i] > 0.0 && !isFiniteBound(d.u[i])) || (w[i] < 0.0 && !isFiniteBound(d.l[i])))
            s.signViolation = std::max(s.signViolation, std::fabs(w[i]));
    }
    return s;
}

FarkasMeasures checkPrimalInfeasibility(const Problem& p, const std::vector<double>& y, const std::vector<double>& z) {
    const QpData d = normalise(p);
    requireSize(p, y, p.m, "y");
    requireSize(p, z, p.n, "z");
    const std::vector<double> w = rowMultipliers(d, y, z);
    FarkasMeasures f;
    std::vector<Sum> aty(p.n, 0.0L);
    for (std::size_t k = 0; k < d.A.size(); ++k) aty[d.A.col[k]] += static_cast<Sum>(d.A.value[k]) * w[d.A.row[k]];
    std::vector<char> bounded(p.n, 0);
    for (std::int64_t j : d.boundVariable) bounded[j] = 1;
    Sum support = 0.0L;
    for (std::int64_t j = 0; j < p.n; ++j)
        if (!bounded[j]) {
            aty[j] += z[j];
            support += supportTerm(-HUGE_VAL, HUGE_VAL, z[j]);
        }
    for (std::int64_t i = 0; i < d.m; ++i) support += supportTerm(d.l[i], d.u[i], w[i]);
    for (double v : w) f.size = std::max(f.size, std::fabs(v));
    for (double v : z) f.size = std::max(f.size, std::fabs(v));
    f.residual = largest(aty);
    f.support = static_cast<double>(support);
    return f;
}

RayMeasures checkDualInfeasibility(const Problem& p, const std::vector<double>& dir) {
    const QpData d = normalise(p);
    requireSize(p, dir, p.n, "the direction");
    RayMeasures r;
    std::vector<Sum> pd(p.n, 0.0L), ad(d.m, 0.0L);
    addP(d, dir, pd);
    Sum slope = 0.0L;
    for (std::int64_t j = 0; j < p.n; ++j) {
        slope += static_cast<Sum>(d.q[j]) * dir[j];
        r.size = std::max(r.size, std::fabs(dir[j]));
    }
    for (std::size_t k = 0; k < d.A.size(); ++k) ad[d.A.row[k]] += static_cast<Sum>(d.A.value[k]) * dir[d.A.col[k]];
    for (std::int64_t i = 0; i < d.m; ++i) r.coneViolation = std::max(r.coneViolation, coneExcess(d.l[i], d.u[i], ad[i]));
    r.curvature = largest(pd);
    r.slope = static_cast<double>(slope);
    return r;
}

}  // namespace dorvqp
