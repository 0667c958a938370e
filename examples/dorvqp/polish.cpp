#include "polish.h"

#include <algorithm>
#include <cmath>

namespace dorvqp {
namespace {

// Large enough that the decoupled or penalised rows err by rounding only.
constexpr double huge = 1e14;
constexpr int maxRounds = 4;

// The side of row `info` that the iterate holds active (dual above slack), or -1.
std::int64_t activeSide(const RowInfo& info, const Iterate& it) {
    std::int64_t active = -1;
    for (int t = 0; t < info.gCount; ++t) {
        const std::int64_t k = info.gFirst + t;
        if (it.z[k] > it.s[k] && (active < 0 || it.z[k] / it.s[k] > it.z[active] / it.s[active])) active = k;
    }
    return active;
}

// Solves the equality-constrained QP of the given active sides (-1: none) into out.
bool solveActive(QpModel& model, KktSystem& kkt, const std::vector<std::int64_t>& active, Iterate& out) {
    const std::int64_t n = model.n();
    const auto& rows = model.rows();
    const auto& sign = model.gSign();
    const auto& h = model.h();
    std::vector<double> xDiag(n, 0.0), cDiag(model.mKkt(), 0.0), rhs(kkt.size(), 0.0);
    for (std::int64_t j = 0; j < n; ++j) rhs[j] = -model.q()[j];
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        const std::int64_t k = active[i];
        if (info.kind == RowKind::Equality) {
            rhs[n + info.kktIndex] = model.beq()[info.eqIndex];
        } else if (info.kind == RowKind::General) {
            if (k < 0) cDiag[info.kktIndex] = huge;
            else rhs[n + info.kktIndex] = sign[k] * h[k];
        } else if (info.kind == RowKind::Singleton && k >= 0) {
            // huge * a * (a x_j - target) added to row j pins x_j to the bound.
            const double a = info.coefficient;
            xDiag[info.column] += huge * a * a;
            rhs[info.column] += huge * a * sign[k] * h[k];
        }
    }
    if (!kkt.factor(xDiag, cDiag)) return false;
    kkt.solve(rhs);

    out.x.assign(rhs.begin(), rhs.begin() + n);
    out.y.assign(model.mEq(), 0.0);
    out.z.assign(model.mG(), 0.0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        if (info.kind == RowKind::Equality) out.y[info.eqIndex] = rhs[n + info.kktIndex];
        else if (info.kind == RowKind::General && active[i] >= 0)
            out.z[active[i]] = sign[active[i]] * rhs[n + info.kktIndex];
    }
    // Multipliers of active bounds: whatever the dual residual leaves on their variable.
    std::vector<double> px, dual;
    model.multiplyP(out.x, px);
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
    std::vector<double> gx;
    model.multiplyG(out.x, gx);
    out.s.resize(model.mG());
    for (std::int64_t k = 0; k < model.mG(); ++k) out.s[k] = std::max(h[k] - gx[k], 0.0);
    return true;
}

}  // namespace

bool polish(QpModel& model, KktSystem& kkt, const Iterate& it, Iterate& out) {
    const auto& rows = model.rows();
    std::vector<std::int64_t> active(rows.size(), -1);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind != RowKind::Equality) active[i] = activeSide(rows[i], it);
    // A negative multiplier means the guess held a side that the solution
    // leaves: release those sides and solve again, a few rounds at most.
    for (int round = 0; round < maxRounds; ++round) {
        if (!solveActive(model, kkt, active, out)) return false;
        double scale = 1.0;
        for (double z : out.z) scale = std::max(scale, std::fabs(z));
        bool released = false;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::int64_t k = active[i];
            if (k >= 0 && out.z[k] < -1e-9 * scale) {
                active[i] = -1;
                released = true;
            }
        }
        if (!released) {
            for (double& z : out.z) z = std::max(z, 0.0);  // rounding-level negatives
            return true;
        }
    }
    return false;
}

}  // namespace dorvqp
