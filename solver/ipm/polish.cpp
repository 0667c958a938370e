#include "polish.h"

#include <algorithm>
#include <cmath>

namespace dorvqp {
namespace {

// Slacks h - G x, negative where x violates a side.
void slacks(const QpModel& model, Iterate& out) {
    std::vector<double> gx;
    model.multiplyG(out.x, gx);
    out.s.resize(model.mG());
    for (std::int64_t k = 0; k < model.mG(); ++k) out.s[k] = model.h()[k] - gx[k];
}

// Solves the equality-constrained QP of the given active sides (-1: none)
// into out, starting from the iterate: the regularised factorisation and the
// refinement against the exact matrix then move the iterate only as far as
// the active set needs, which keeps the multipliers of a degenerate problem
// (not unique, possibly unbounded) near the iterate's. An active general row
// is an equality (infinite weight), an inactive one is decoupled around the
// iterate's activity (zero weight: its multiplier, which the polished point
// drops, stays near zero); an active bound is pinned by a huge weight.
bool solveActive(const QpModel& model, KktSystem& kkt, const std::vector<std::int64_t>& active, const Iterate& it,
                 const RefinementTarget& target, Iterate& out) {
    const auto& rows = model.rows();
    const auto& sign = model.gSign();
    const auto& h = model.h();
    const std::size_t m = rows.size();
    KktMode mode;
    mode.weight.assign(m, 0.0);
    std::vector<double> t(m, 0.0), w(m, 0.0), ax, bx(model.q().size());
    model.multiplyA(it.x, ax);
    for (std::size_t j = 0; j < bx.size(); ++j) bx[j] = -model.q()[j];
    for (std::size_t i = 0; i < m; ++i) {
        const RowInfo& info = rows[i];
        const std::int64_t k = active[i];
        if (info.kind == RowKind::Equality) {
            t[i] = model.beq()[info.eqIndex];
            w[i] = it.y[info.eqIndex];
        } else if (info.kind == RowKind::General) {
            if (k < 0) {
                t[i] = ax[i];
            } else {
                mode.weight[i] = HUGE_VAL;
                t[i] = sign[k] * h[k];
                w[i] = sign[k] * it.z[k];
            }
        } else if (info.kind == RowKind::Singleton && k >= 0) {
            mode.weight[i] = kkt.decouplingWeight();
            t[i] = sign[k] * h[k];
        }
    }
    if (!kkt.factor(mode)) return false;
    out.x = it.x;
    kkt.solve(bx, t, out.x, w, true, target);
    out.y.assign(model.mEq(), 0.0);
    out.z.assign(model.mG(), 0.0);
    for (std::size_t i = 0; i < m; ++i) {
        const RowInfo& info = rows[i];
        if (info.kind == RowKind::Equality) out.y[info.eqIndex] = w[i];
        else if (active[i] >= 0) out.z[active[i]] = sign[active[i]] * w[i];
    }
    slacks(model, out);
    return true;
}

}  // namespace

bool polish(const QpModel& model, KktSystem& kkt, const Settings& settings, const Iterate& it, Iterate& out,
            const RefinementTarget& target) {
    const auto& rows = model.rows();
    std::vector<std::int64_t> active = activeSides(model, it);
    // A negative multiplier means the guess held a side that the solution
    // leaves, a violated side one that it needs: release or add those sides
    // and solve again, a few rounds at most. A round that changes more sides
    // than the one before is moving away from a settled set (on the large
    // LPs the changes grow from hundreds to tens of thousands): the rounds
    // left, a factorisation each, would not settle it.
    std::int64_t lastChanges = -1;
    for (int round = 0; round < settings.maxPolishRounds; ++round) {
        if (!solveActive(model, kkt, active, it, target, out)) return false;
        double scale = 1.0;
        for (double z : out.z) scale = std::max(scale, std::fabs(z));
        std::int64_t changes = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const RowInfo& info = rows[i];
            const std::int64_t k = active[i];
            if (k >= 0) {
                if (out.z[k] < -1e-9 * scale) {
                    active[i] = -1;
                    ++changes;
                }
                continue;
            }
            for (int t = 0; t < info.gCount; ++t) {
                const std::int64_t side = info.gFirst + t;
                // Smaller violations are left to the final test: adding a
                // side that is only nearly active can make the system
                // inconsistent.
                if (model.scaling().originalRowResidual(i, -out.s[side]) > settings.polishViolationShare * settings.tolerance) {
                    active[i] = side;
                    ++changes;
                }
            }
        }
        if (changes == 0) {
            for (double& z : out.z) z = std::max(z, 0.0);  // rounding-level negatives
            for (double& s : out.s) s = std::max(s, 0.0);
            return true;
        }
        if (lastChanges >= 0 && changes > lastChanges) return false;
        lastChanges = changes;
    }
    return false;
}

void settleBoundMultipliers(const QpModel& model, const Iterate& it, Iterate& out) {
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
