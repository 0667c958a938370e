/*
 * Judges a point on the normal form of the user's problem. measureOnOriginal turns y and z into
 * row multipliers w, takes the residuals from measurePoint and adds what the tolerances need: the
 * excess over rounding, the scales and the duality gap. distance reduces these to one worst ratio,
 * and verdict reads a status from it.
 */
#include "original_measures.h"

#include <algorithm>
#include <cmath>

#include "measures.h"
#include "qp_data.h"
#include "rounding_floor.h"

namespace dorvqp {

double OriginalMeasures::distance(const Settings& s) const {
    const double primal = s.tolerance + s.toleranceRel * primalScale, dual = s.tolerance + s.toleranceRel * dualScale;
    const double relativeGap = gap / std::max(1.0, std::fabs(objective));
    double worst = 0.0;
    for (double d : {primalExcess / primal, dualResidual / dual, signViolation / s.tolerance, relativeGap / s.gapTolerance}) {
        // std::max(worst, NaN) would keep worst and hide the NaN, so it is returned at once;
        // verdict's negated comparison then turns it into numerical_error.
        if (std::isnan(d)) return d;
        worst = std::max(worst, d);
    }
    return worst;
}

Status OriginalMeasures::verdict(const Settings& s) const {
    if (!(distance(s) <= 1.0)) return Status::numerical_error;
    // The raw residual decides here, not the excess: with a primal tolerance of 1e-6, a violation
    // of 3e-6 and an allowance of 2.5e-6 give a ratio of 0.5 but optimal_inaccurate.
    return primalResidual <= s.tolerance + s.toleranceRel * primalScale ? Status::optimal : Status::optimal_inaccurate;
}

OriginalMeasures measureOnOriginal(const Problem& problem, const Settings& settings, const std::vector<double>& x,
                                   const std::vector<double>& y, const std::vector<double>& z) {
    const QpData d = normalise(problem);
    const std::vector<double> w = rowMultipliers(d, y, z);
    PointMeasure pm;
    measurePoint(d, x, w, z, pm);
    OriginalMeasures m;
    m.objective = d.userObjective(pm.objective);
    m.primalResidual = pm.primalResidual;
    m.dualResidual = pm.dualResidual;
    m.signViolation = pm.signViolation;
    const std::vector<double> allowance = roundingAllowances(d, settings.tolerance);
    // The dual objective -1/2 x'Px + r - the sides the multipliers push (a
    // side that is not there counts nothing: that is a sign violation).
    long double xPx = 0.0L, qx = 0.0L, support = 0.0L;
    for (std::int64_t j = 0; j < d.n; ++j) {
        xPx += pm.px[j] * x[j], qx += static_cast<long double>(d.q[j]) * x[j];
        // Taking P x and q out of pm.dual leaves the multipliers' term, sized here without another
        // product with A.
        const long double aw = pm.dual[j] - pm.px[j] - d.q[j];
        m.dualScale = std::max({m.dualScale, static_cast<double>(std::fabs(pm.px[j])),
                                static_cast<double>(std::fabs(aw)), std::fabs(d.q[j])});
    }
    for (std::int64_t i = 0; i < d.m; ++i) {
        double violation = 0.0;
        if (isFiniteBound(d.l[i])) violation = std::max(violation, static_cast<double>(d.l[i] - pm.ax[i]));
        if (isFiniteBound(d.u[i])) violation = std::max(violation, static_cast<double>(pm.ax[i] - d.u[i]));
        m.primalExcess = std::max(m.primalExcess, violation - (allowance.empty() ? 0.0 : allowance[i]));
        m.primalScale = std::max(m.primalScale, static_cast<double>(std::fabs(pm.ax[i])));
        for (double side : {d.l[i], d.u[i]})
            if (isFiniteBound(side)) m.primalScale = std::max(m.primalScale, std::fabs(side));
        if (w[i] > 0.0 && isFiniteBound(d.u[i])) support += static_cast<long double>(d.u[i]) * w[i];
        if (w[i] < 0.0 && isFiniteBound(d.l[i])) support += static_cast<long double>(d.l[i]) * w[i];
    }
    // Minimising x^2/2 with x >= 1 at x = 1, w = -1: support is -1, so both objectives are 0.5 and
    // the gap is 0.
    const long double primal = 0.5L * xPx + qx, dual = -0.5L * xPx - support;
    m.gap = static_cast<double>(std::fabs(primal - dual));
    return m;
}

}  // namespace dorvqp
