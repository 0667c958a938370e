#include "iterate.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace dorvqp {
namespace {

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    return std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
}

// Largest |v_j / D_j| : a scaled dual-space vector in original units (up to c).
double unscaledDualNorm(const std::vector<double>& v, const Scaling& scaling) {
    double norm = 0.0;
    for (std::size_t j = 0; j < v.size(); ++j) norm = std::max(norm, std::fabs(v[j] / scaling.D[j]));
    return norm;
}

}  // namespace

std::int64_t activeSide(const RowInfo& info, const Iterate& it) {
    std::int64_t active = -1;
    for (int t = 0; t < info.gCount; ++t) {
        const std::int64_t k = info.gFirst + t;
        if (it.z[k] > it.s[k] && (active < 0 || it.z[k] / it.s[k] > it.z[active] / it.s[active])) active = k;
    }
    return active;
}

std::vector<std::int64_t> activeSides(const QpModel& model, const Iterate& it) {
    const auto& rows = model.rows();
    std::vector<std::int64_t> active(rows.size(), -1);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind != RowKind::Equality) active[i] = activeSide(rows[i], it);
    return active;
}

Residuals computeResiduals(QpModel& model, const Iterate& it) {
    Residuals r;
    model.multiplyP(it.x, r.px);
    model.transposeProducts(it.y, it.z, r.dual);
    const auto& q = model.q();
    for (std::size_t j = 0; j < r.dual.size(); ++j) r.dual[j] += r.px[j] + q[j];
    model.residuals(it.x, r.eq, r.ineq);
    r.xPx = dot(it.x, r.px);
    r.qx = dot(q, it.x);
    return r;
}

Measures computeMeasures(const QpModel& model, const Scaling& scaling, const Iterate& it,
                         const Residuals& res) {
    Measures m;
    const double c = scaling.c;
    const double r = model.scaled().r / c;
    m.primalObjective = (0.5 * res.xPx + res.qx) / c + r;
    m.dualObjective = (-0.5 * res.xPx - dot(model.beq(), it.y) - dot(model.h(), it.z)) / c + r;
    m.gap = std::fabs(m.primalObjective - m.dualObjective);
    const auto& rows = model.rows();
    std::vector<double> forcing;
    model.forcingActivities(it.x, forcing);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        double violation = 0.0;
        if (info.kind == RowKind::Forcing) {
            const QpData& p = model.scaled();
            if (isFiniteBound(p.l[i])) violation = std::max(violation, p.l[i] - forcing[i]);
            if (isFiniteBound(p.u[i])) violation = std::max(violation, forcing[i] - p.u[i]);
        }
        if (info.kind == RowKind::Equality) violation = std::fabs(res.eq[info.eqIndex]);
        if (info.kind == RowKind::Implied) {
            const double v = info.coefficient * it.x[info.column];
            const QpData& p = model.scaled();
            if (isFiniteBound(p.l[i])) violation = std::max(violation, p.l[i] - v);
            if (isFiniteBound(p.u[i])) violation = std::max(violation, v - p.u[i]);
        }
        for (int t = 0; t < info.gCount; ++t) violation = std::max(violation, res.ineq[info.gFirst + t]);
        m.primalResidual = std::max(m.primalResidual, violation / scaling.E[i]);
    }
    m.dualResidual = unscaledDualNorm(res.dual, scaling) / c;
    if (model.mG() > 0) m.mu = dot(it.s, it.z) / static_cast<double>(model.mG());
    return m;
}

bool certifiesPrimalInfeasible(QpModel& model, const Scaling& scaling, const std::vector<double>& y,
                               const std::vector<double>& z, double eps) {
    // Multipliers with A'(y,z) = 0, z >= 0 and beq'y + h'z < 0 prove that no x
    // satisfies the constraints. Tested in original units, relative to |(y,z)|.
    double size = 0.0;
    for (std::size_t k = 0; k < z.size(); ++k) {
        if (z[k] < 0.0) return false;
        size = std::max(size, z[k] * scaling.E[model.gRow()[k]]);
    }
    for (const RowInfo& info : model.rows())
        if (info.kind == RowKind::Equality) size = std::max(size, std::fabs(y[info.eqIndex]));
    if (!(size > 0.0)) return false;
    const double support = dot(model.beq(), y) + dot(model.h(), z);
    if (support > -eps * size) return false;
    std::vector<double> aty;
    model.transposeProducts(y, z, aty);
    return unscaledDualNorm(aty, scaling) <= eps * size;
}

bool certifiesDualInfeasible(QpModel& model, const Scaling& scaling, const std::vector<double>& dx,
                             double eps) {
    // A direction with P dx = 0, Aeq dx = 0, G dx <= 0 and q'dx < 0 proves the
    // objective unbounded below (given a feasible point). Tested in original
    // units relative to |dx|; the cost scaling c cancels out of each test.
    double size = 0.0;
    for (std::size_t j = 0; j < dx.size(); ++j) size = std::max(size, std::fabs(dx[j] * scaling.D[j]));
    if (!(size > 0.0)) return false;
    const double tol = eps * size;
    if (dot(model.q(), dx) > -tol * scaling.c) return false;
    std::vector<double> pdx, eq, ineq;
    model.multiplyP(dx, pdx);
    if (unscaledDualNorm(pdx, scaling) > tol * scaling.c) return false;
    // The stacked residuals of dx are Aeq dx - beq and G dx - h.
    model.residuals(dx, eq, ineq);
    const auto& rows = model.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        if (info.kind == RowKind::Equality &&
            std::fabs(eq[info.eqIndex] + model.beq()[info.eqIndex]) / scaling.E[i] > tol)
            return false;
        for (int t = 0; t < info.gCount; ++t) {
            const std::int64_t k = info.gFirst + t;
            if ((ineq[k] + model.h()[k]) / scaling.E[i] > tol) return false;
        }
    }
    return true;
}

}  // namespace dorvqp
