#include "iterate.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace dorvqp {
namespace {

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    return std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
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

void computeResiduals(const QpModel& model, const Iterate& it, Residuals& r) {
    model.multiplyP(it.x, r.px);
    model.transposeProducts(it.y, it.z, r.dual);
    const auto& q = model.q();
    for (std::size_t j = 0; j < r.dual.size(); ++j) r.dual[j] += r.px[j] + q[j];
    model.multiplyA(it.x, r.ax);
    model.residuals(r.ax, r.eq, r.ineq);
    r.xPx = dot(it.x, r.px);
    r.qx = dot(q, it.x);
}

Residuals computeResiduals(const QpModel& model, const Iterate& it) {
    Residuals r;
    computeResiduals(model, it, r);
    return r;
}

Measures computeMeasures(const QpModel& model, const Iterate& it, const Residuals& res,
                         const std::vector<double>& allowance) {
    const Scaling& scaling = model.scaling();
    Measures m;
    const double r = scaling.originalCost(model.r());
    m.primalObjective = scaling.originalCost(0.5 * res.xPx + res.qx) + r;
    m.dualObjective = scaling.originalCost(-0.5 * res.xPx - dot(model.beq(), it.y) - dot(model.h(), it.z)) + r;
    m.gap = std::fabs(m.primalObjective - m.dualObjective);
    const auto& rows = model.rows();
    const auto& l = model.l();
    const auto& u = model.u();
    const auto& ax = res.ax;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        double violation = 0.0;
        // The rows the method drops are checked here all the same.
        if (info.kind == RowKind::Forcing || info.kind == RowKind::Implied) {
            if (isFiniteBound(l[i])) violation = std::max(violation, l[i] - ax[i]);
            if (isFiniteBound(u[i])) violation = std::max(violation, ax[i] - u[i]);
        }
        if (info.kind == RowKind::Equality) violation = std::fabs(res.eq[info.eqIndex]);
        for (int t = 0; t < info.gCount; ++t) violation = std::max(violation, res.ineq[info.gFirst + t]);
        const double original = scaling.originalRowResidual(i, violation);
        m.primalResidual = std::max(m.primalResidual, original);
        if (!allowance.empty()) m.primalExcess = std::max(m.primalExcess, original - allowance[i]);
    }
    if (allowance.empty()) m.primalExcess = m.primalResidual;
    m.dualResidual = scaling.originalDualNorm(res.dual);
    if (model.mG() > 0) m.mu = dot(it.s, it.z) / static_cast<double>(model.mG());
    return m;
}

OriginalPoint::OriginalPoint(const QpModel& model) {
    const auto n = static_cast<std::size_t>(model.n()), m = static_cast<std::size_t>(model.m());
    x.reserve(n);
    w.reserve(m);
    measure.dual.reserve(n);
    measure.px.reserve(n);
    measure.ax.reserve(m);
}

void measureOriginal(const QpModel& model, const Iterate& it, OriginalPoint& p) {
    model.originalVariables(it.x, p.x);
    model.originalMultipliers(it.y, it.z, p.w);
    measurePoint(model.original(), p.x, p.w, {}, p.measure);
}

OriginalPoint measureOriginal(const QpModel& model, const Iterate& it) {
    OriginalPoint p;
    measureOriginal(model, it, p);
    return p;
}

bool certifiesPrimalInfeasible(const QpModel& model, const std::vector<double>& y, const std::vector<double>& z,
                               double eps, Residuals& work) {
    // Multipliers with A'(y,z) = 0, z >= 0 and beq'y + h'z < 0 prove that no x
    // satisfies the constraints. Tested in original units, relative to |(y,z)|.
    const Scaling& scaling = model.scaling();
    double size = 0.0;
    for (std::size_t k = 0; k < z.size(); ++k) {
        if (z[k] < 0.0) return false;
        size = std::max(size, scaling.originalMultiplier(model.gRow()[k], z[k]));
    }
    // The equality rows' multipliers enter the size as the scaled problem
    // has them, |y| rather than |y| E, like a cost (the unit the decisions on
    // the test sets were measured in; in the inequalities' unit gran.mps's
    // certificate stands at iteration 22 instead of after the elastic problem).
    for (const RowInfo& info : model.rows())
        if (info.kind == RowKind::Equality) size = std::max(size, scaling.originalCost(std::fabs(y[info.eqIndex])));
    if (!(size > 0.0)) return false;
    const double support = scaling.originalCost(dot(model.beq(), y) + dot(model.h(), z));
    if (support > -eps * size) return false;
    model.transposeProducts(y, z, work.dual);
    return scaling.originalDualNorm(work.dual) <= eps * size;
}

bool certifiesDualInfeasible(const QpModel& model, const std::vector<double>& dx, double eps, Residuals& work) {
    // A direction with P dx = 0, Aeq dx = 0, G dx <= 0 and q'dx < 0 proves the
    // objective unbounded below (given a feasible point). Tested in original
    // units relative to |dx|.
    const Scaling& scaling = model.scaling();
    double size = 0.0;
    for (std::size_t j = 0; j < dx.size(); ++j) size = std::max(size, std::fabs(scaling.originalVariable(j, dx[j])));
    if (!(size > 0.0)) return false;
    const double tol = eps * size;
    if (scaling.originalCost(dot(model.q(), dx)) > -tol) return false;
    auto &pdx = work.px, &eq = work.eq, &ineq = work.ineq;
    model.multiplyP(dx, pdx);
    if (scaling.originalDualNorm(pdx) > tol) return false;
    // The stacked residuals of dx are Aeq dx - beq and G dx - h.
    model.multiplyA(dx, work.ax);
    model.residuals(work.ax, eq, ineq);
    const auto& rows = model.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        if (info.kind == RowKind::Equality &&
            scaling.originalRowResidual(i, std::fabs(eq[info.eqIndex] + model.beq()[info.eqIndex])) > tol)
            return false;
        for (int t = 0; t < info.gCount; ++t) {
            const std::int64_t k = info.gFirst + t;
            if (scaling.originalRowResidual(i, ineq[k] + model.h()[k]) > tol) return false;
        }
    }
    return true;
}

}  // namespace dorvqp
