#include "dual_refinement.h"

#include <algorithm>
#include <cmath>

namespace dorvqp {

bool refineMultipliers(const QpModel& model, NewtonSystem& newton, const std::vector<long double>& dualResidual,
                       const Iterate& it, Iterate& out) {
    if (!newton.factor(it.s, it.z)) return false;
    std::vector<double> bx(dualResidual.size()), dx, dy, dz;
    for (std::size_t j = 0; j < bx.size(); ++j)
        bx[j] = model.scaling().scaledDualResidual(j, -static_cast<double>(dualResidual[j]));
    const std::vector<double> by(model.mEq(), 0.0), bz(model.mG(), 0.0);
    newton.solve(bx, by, bz, dx, dy, dz);
    out = it;
    for (std::size_t i = 0; i < dy.size(); ++i) out.y[i] += dy[i];
    for (std::size_t k = 0; k < dz.size(); ++k) out.z[k] = std::max(out.z[k] + dz[k], 0.0);
    return true;
}

namespace {

// The least-squares iterations stop when the residual has fallen by this
// factor, or after this many steps; from zero they move toward the
// least-norm dx, which is what keeps the rows' activity as it is.
constexpr double absorbReduction = 1e-6;
constexpr int absorbSteps = 500;

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
    return sum;
}

double largest(const std::vector<double>& v) {
    double m = 0.0;
    for (double e : v) m = std::max(m, std::fabs(e));
    return m;
}

}  // namespace

bool absorbDualResidual(const QpModel& model, const std::vector<long double>& dualResidual, const Iterate& it,
                        Iterate& out) {
    const std::int64_t n = model.n();
    // A variable held at a bound has that bound's multiplier to take its
    // residual (settleBoundMultipliers); the others are free to move.
    std::vector<char> free(n, 1);
    for (const RowInfo& info : model.rows())
        if (info.kind == RowKind::Singleton && activeSide(info, it) >= 0) free[info.column] = 0;
    // M = P restricted to the free variables, symmetric.
    auto multiplyM = [&](const std::vector<double>& v, std::vector<double>& mv) {
        model.multiplyP(v, mv);
        for (std::int64_t j = 0; j < n; ++j)
            if (!free[j]) mv[j] = 0.0;
    };
    // In the scaled problem c D P D (dx / D) = -c D r. Least squares
    // (CGLS): the residual left need not be in M's range.
    std::vector<double> r(n, 0.0), sv, p, q, dx(n, 0.0), best(n, 0.0);
    for (std::int64_t j = 0; j < n; ++j)
        if (free[j]) r[j] = model.scaling().scaledDualResidual(j, -static_cast<double>(dualResidual[j]));
    const double start = largest(r);
    if (start == 0.0) return false;
    double bestResidual = start;
    multiplyM(r, sv);
    p = sv;
    double gamma = dot(sv, sv);
    for (int step = 0; step < absorbSteps && gamma > 0.0; ++step) {
        multiplyM(p, q);
        const double qq = dot(q, q);
        if (!(qq > 0.0)) break;
        const double alpha = gamma / qq;
        for (std::int64_t j = 0; j < n; ++j) {
            dx[j] += alpha * p[j];
            r[j] -= alpha * q[j];
        }
        const double left = largest(r);
        if (left < bestResidual) {
            bestResidual = left;
            best = dx;
            if (left <= absorbReduction * start) break;
        }
        multiplyM(r, sv);
        const double next = dot(sv, sv);
        for (std::int64_t j = 0; j < n; ++j) p[j] = sv[j] + (next / gamma) * p[j];
        gamma = next;
    }
    if (bestResidual == start) return false;
    out = it;
    for (std::int64_t j = 0; j < n; ++j) out.x[j] += best[j];
    std::vector<double> gx;
    model.multiplyG(out.x, gx);
    for (std::int64_t k = 0; k < model.mG(); ++k) out.s[k] = std::max(model.h()[k] - gx[k], 0.0);
    return true;
}

namespace {

// A multiplier this small against the largest has reached zero.
constexpr double zeroShare = 1e-12;

double largestMultiplier(const Iterate& it) {
    double w = 0.0;
    for (double z : it.z) w = std::max(w, z);
    for (double y : it.y) w = std::max(w, std::fabs(y));
    return w;
}

}  // namespace

bool shrinkMultipliers(const QpModel& model, KktSystem& kkt, const Settings& settings, const Iterate& it,
                       Iterate& out) {
    const auto& rows = model.rows();
    const auto& sign = model.gSign();
    const std::size_t m = rows.size();
    std::vector<std::int64_t> active = activeSides(model, it);
    out = it;
    const double zero = zeroShare * largestMultiplier(it);
    KktMode mode;
    mode.equalityDiagonal = 1.0;
    mode.withoutP = true;
    std::vector<double> zActive(model.mG()), bx, lambda, u, zeroTargets(m, 0.0);
    for (int round = 0; round < settings.maxShrinkRounds; ++round) {
        // The least-norm u with A_S'u = A_S'w_S for the equality rows and
        // active sides S: [0 A_S'; A_S -I] (lambda, u) = (A_S'w_S, 0), an
        // active bound entering as the diagonal a^2 of its variable (its
        // multiplier is a lambda_j). Other rows are decoupled and keep theirs.
        mode.weight.assign(m, 0.0);
        std::fill(zActive.begin(), zActive.end(), 0.0);
        for (std::size_t i = 0; i < m; ++i) {
            const RowKind kind = rows[i].kind;
            if (active[i] < 0 || (kind != RowKind::General && kind != RowKind::Singleton)) continue;
            mode.weight[i] = 1.0;
            zActive[active[i]] = out.z[active[i]];
        }
        model.transposeProducts(out.y, zActive, bx);
        if (!kkt.factor(mode)) return false;
        kkt.solve(bx, zeroTargets, lambda, u);
        std::vector<double> zTarget = out.z, yTarget = out.y;
        for (std::size_t i = 0; i < m; ++i) {
            const std::int64_t k = active[i];
            if (rows[i].kind == RowKind::Equality) yTarget[rows[i].eqIndex] = u[i];
            else if (k >= 0 && mode.weight[i] > 0.0) zTarget[k] = sign[k] * u[i];
        }
        // Every point between leaves A'w as it is: go as far as the signs
        // allow, and let the sides that reach zero leave S at zero.
        double t = 1.0;
        for (std::size_t k = 0; k < zTarget.size(); ++k)
            if (zTarget[k] < 0.0) t = std::min(t, out.z[k] / (out.z[k] - zTarget[k]));
        for (std::size_t k = 0; k < zTarget.size(); ++k) out.z[k] = std::max(0.0, out.z[k] + t * (zTarget[k] - out.z[k]));
        for (std::size_t i = 0; i < yTarget.size(); ++i) out.y[i] += t * (yTarget[i] - out.y[i]);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (active[i] >= 0 && out.z[active[i]] <= zero) {
                out.z[active[i]] = 0.0;
                active[i] = -1;
            }
        if (t >= 1.0) break;
    }
    return true;
}

}  // namespace dorvqp
