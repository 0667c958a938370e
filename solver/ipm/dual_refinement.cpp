#include "dual_refinement.h"

#include <algorithm>
#include <cmath>

namespace dorvqp {

bool refineMultipliers(QpModel& model, NewtonSystem& newton, const Scaling& scaling,
                       const std::vector<double>& dualResidual, const Iterate& it, Iterate& out) {
    if (!newton.factor(it.s, it.z)) return false;
    // The scaled problem's dual residual is c D times the original's.
    std::vector<double> bx(dualResidual.size()), dx, dy, dz;
    for (std::size_t j = 0; j < bx.size(); ++j) bx[j] = -dualResidual[j] * scaling.D[j] * scaling.c;
    const std::vector<double> by(model.mEq(), 0.0), bz(model.mG(), 0.0);
    newton.solve(bx, by, bz, dx, dy, dz);
    out = it;
    for (std::size_t i = 0; i < dy.size(); ++i) out.y[i] += dy[i];
    for (std::size_t k = 0; k < dz.size(); ++k) out.z[k] = std::max(out.z[k] + dz[k], 0.0);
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

bool shrinkMultipliers(QpModel& model, KktSystem& kkt, const Settings& settings, const Iterate& it, Iterate& out) {
    const std::int64_t n = model.n();
    const auto& rows = model.rows();
    const auto& sign = model.gSign();
    std::vector<std::int64_t> active = activeSides(model, it);
    out = it;
    const double zero = zeroShare * largestMultiplier(it);
    for (int round = 0; round < settings.maxShrinkRounds; ++round) {
        // The least-norm u with A_S'u = A_S'w_S for the equality rows and
        // active sides S: [0 A_S'; A_S -I] (lambda, u) = (A_S'w_S, 0), an
        // active bound entering as the diagonal a^2 of its variable (its
        // multiplier is a lambda_j). Other rows are decoupled and keep theirs.
        std::vector<double> xDiag(n, 0.0), cDiag(model.mKkt(), 0.0), zActive(model.mG(), 0.0);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const RowInfo& info = rows[i];
            const std::int64_t k = active[i];
            if (info.kind == RowKind::Equality) {
                cDiag[info.kktIndex] = 1.0;
            } else if (info.kind == RowKind::General) {
                cDiag[info.kktIndex] = k < 0 ? kkt.decouplingWeight() : 1.0;
                if (k >= 0) zActive[k] = out.z[k];
            } else if (info.kind == RowKind::Singleton && k >= 0) {
                xDiag[info.column] += info.coefficient * info.coefficient;
                zActive[k] = out.z[k];
            }
        }
        std::vector<double> v;
        model.transposeProducts(out.y, zActive, v);
        v.resize(kkt.size(), 0.0);
        if (!kkt.factor(xDiag, cDiag, true)) return false;
        kkt.solve(v);
        std::vector<double> zTarget = out.z, yTarget = out.y;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const RowInfo& info = rows[i];
            const std::int64_t k = active[i];
            if (info.kind == RowKind::Equality) yTarget[info.eqIndex] = v[n + info.kktIndex];
            else if (info.kind == RowKind::General && k >= 0) zTarget[k] = sign[k] * v[n + info.kktIndex];
            else if (info.kind == RowKind::Singleton && k >= 0) zTarget[k] = sign[k] * info.coefficient * v[info.column];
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
