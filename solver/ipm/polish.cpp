#include "polish.h"

#include <algorithm>
#include <cmath>

namespace dorvqp {
namespace {

// Multipliers of active bounds: whatever the dual residual leaves on their variable.
void boundMultipliers(QpModel& model, const std::vector<std::int64_t>& active, const std::vector<double>& px,
                      Iterate& out) {
    const auto& rows = model.rows();
    const auto& sign = model.gSign();
    std::vector<double> dual;
    model.transposeProducts(out.y, out.z, dual);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        if (info.kind != RowKind::Singleton || active[i] < 0) continue;
        const std::int64_t j = info.column, k = active[i];
        const double residual = px[j] + model.q()[j] + dual[j];
        const double z = -residual / (sign[k] * info.coefficient);
        out.z[k] = z;
        dual[j] += sign[k] * info.coefficient * z;
    }
}

// Slacks h - G x, negative where x violates a side.
void slacks(QpModel& model, Iterate& out) {
    std::vector<double> gx;
    model.multiplyG(out.x, gx);
    out.s.resize(model.mG());
    for (std::int64_t k = 0; k < model.mG(); ++k) out.s[k] = model.h()[k] - gx[k];
}

// Solves the equality-constrained QP of the given active sides (-1: none)
// into out, starting from the iterate: the regularised factorisation and the
// corrections against the exact matrix then move the iterate only as far as
// the active set needs, which keeps the multipliers of a degenerate problem
// (not unique, possibly unbounded) near the iterate's.
bool solveActive(QpModel& model, KktSystem& kkt, int maxCorrections, const std::vector<std::int64_t>& active,
                 const Iterate& it, Iterate& out) {
    const std::int64_t n = model.n();
    const auto& rows = model.rows();
    const auto& sign = model.gSign();
    const auto& h = model.h();
    std::vector<double> xDiag(n, 0.0), cDiag(model.mKkt(), 0.0), rhs(kkt.size(), 0.0), v(kkt.size(), 0.0), gx;
    model.multiplyG(it.x, gx);
    for (std::int64_t j = 0; j < n; ++j) {
        rhs[j] = -model.q()[j];
        v[j] = it.x[j];
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        const std::int64_t k = active[i];
        if (info.kind == RowKind::Equality) {
            rhs[n + info.kktIndex] = model.beq()[info.eqIndex];
            v[n + info.kktIndex] = it.y[info.eqIndex];
        } else if (info.kind == RowKind::General) {
            if (k < 0) {
                // Decoupled around the iterate's activity: its unknown, which
                // the polished point drops, stays near zero.
                cDiag[info.kktIndex] = kkt.decouplingWeight();
                rhs[n + info.kktIndex] = sign[info.gFirst] * gx[info.gFirst];
            } else {
                rhs[n + info.kktIndex] = sign[k] * h[k];
                v[n + info.kktIndex] = sign[k] * it.z[k];
            }
        } else if (info.kind == RowKind::Singleton && k >= 0) {
            // weight * a * (a x_j - target) added to row j pins x_j to the bound.
            const double a = info.coefficient, weight = kkt.decouplingWeight();
            xDiag[info.column] += weight * a * a;
            rhs[info.column] += weight * a * sign[k] * h[k];
        }
    }
    if (!kkt.factor(xDiag, cDiag)) return false;
    // Residuals of penalised rows are measured relative to their penalty:
    // what remains is the bound's violation, not the penalty's rounding.
    std::vector<double> r;
    auto residual = [&](const std::vector<double>& point) {
        kkt.residual(rhs, point, r);
        double norm = 0.0;
        for (std::int64_t i = 0; i < kkt.size(); ++i)
            norm = std::max(norm, std::fabs(r[i]) / (i < n ? 1.0 + xDiag[i] : 1.0));
        return norm;
    };
    double norm = residual(v);
    for (int c = 0; c < maxCorrections && norm > 0.0; ++c) {
        kkt.solve(r);
        std::vector<double> next = v;
        for (std::int64_t i = 0; i < kkt.size(); ++i) next[i] += r[i];
        const double nextNorm = residual(next);
        if (!(nextNorm < norm)) break;
        v.swap(next);
        norm = nextNorm;
    }

    out.x.assign(v.begin(), v.begin() + n);
    out.y.assign(model.mEq(), 0.0);
    out.z.assign(model.mG(), 0.0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        if (info.kind == RowKind::Equality) out.y[info.eqIndex] = v[n + info.kktIndex];
        else if (info.kind == RowKind::General && active[i] >= 0)
            out.z[active[i]] = sign[active[i]] * v[n + info.kktIndex];
    }
    std::vector<double> px;
    model.multiplyP(out.x, px);
    boundMultipliers(model, active, px, out);
    slacks(model, out);
    return true;
}

}  // namespace

bool polish(QpModel& model, KktSystem& kkt, const Scaling& scaling, const Settings& settings, const Iterate& it,
            Iterate& out) {
    const auto& rows = model.rows();
    std::vector<std::int64_t> active = activeSides(model, it);
    // A negative multiplier means the guess held a side that the solution
    // leaves, a violated side one that it needs: release or add those sides
    // and solve again, a few rounds at most.
    for (int round = 0; round < settings.maxPolishRounds; ++round) {
        if (!solveActive(model, kkt, settings.maxPolishCorrections, active, it, out)) return false;
        double scale = 1.0;
        for (double z : out.z) scale = std::max(scale, std::fabs(z));
        bool changed = false;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const RowInfo& info = rows[i];
            const std::int64_t k = active[i];
            if (k >= 0) {
                if (out.z[k] < -1e-9 * scale) {
                    active[i] = -1;
                    changed = true;
                }
                continue;
            }
            for (int t = 0; t < info.gCount; ++t) {
                const std::int64_t side = info.gFirst + t;
                // Smaller violations are left to the final test: adding a
                // side that is only nearly active can make the system
                // inconsistent.
                if (-out.s[side] / scaling.E[i] > settings.polishViolationShare * settings.tolerance) {
                    active[i] = side;
                    changed = true;
                }
            }
        }
        if (!changed) {
            for (double& z : out.z) z = std::max(z, 0.0);  // rounding-level negatives
            for (double& s : out.s) s = std::max(s, 0.0);
            return true;
        }
    }
    return false;
}

void settleBoundMultipliers(QpModel& model, const Iterate& it, Iterate& out) {
    const auto& rows = model.rows();
    const auto& sign = model.gSign();
    out = it;
    std::vector<double> px, dual;
    model.multiplyP(out.x, px);
    model.transposeProducts(out.y, out.z, dual);
    // Per variable, its active bound side of largest weight z/s.
    std::vector<std::int64_t> side(model.n(), -1);
    std::vector<double> coefficient(model.n(), 0.0);
    for (const RowInfo& info : rows) {
        if (info.kind != RowKind::Singleton) continue;
        const std::int64_t k = activeSide(info, it);
        std::int64_t& best = side[info.column];
        if (k >= 0 && (best < 0 || it.z[k] / it.s[k] > it.z[best] / it.s[best])) {
            best = k;
            coefficient[info.column] = info.coefficient;
        }
    }
    for (std::int64_t j = 0; j < model.n(); ++j) {
        const std::int64_t k = side[j];
        if (k < 0) continue;
        const double z = out.z[k] - (px[j] + model.q()[j] + dual[j]) / (sign[k] * coefficient[j]);
        if (z > 0.0) out.z[k] = z;
    }
}

}  // namespace dorvqp
