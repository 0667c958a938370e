#include "newton.h"

#include <utility>

namespace dorvqp {

NewtonSystem::NewtonSystem(const QpModel& model, const Settings& settings, std::shared_ptr<KktFactorization> kept)
    : model_(model), kkt_(model, settings, std::move(kept)) {
    mode_.weight.assign(model.m(), 0.0);
    t_.resize(model.m());
    zOverS_.resize(model.mG());
}

bool NewtonSystem::factor(const std::vector<double>& s, const std::vector<double>& z) {
    const auto& rows = model_.rows();
    for (std::int64_t k = 0; k < model_.mG(); ++k) zOverS_[k] = z[k] / s[k];
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        double d = 0.0;
        for (int t = 0; t < info.gCount; ++t) d += zOverS_[info.gFirst + t];
        mode_.weight[i] = d;
    }
    return kkt_.factor(mode_);
}

double NewtonSystem::solve(const std::vector<double>& bx, const std::vector<double>& by,
                           const std::vector<double>& bz, std::vector<double>& dx, std::vector<double>& dy,
                           std::vector<double>& dz, const RefinementTarget& target) {
    const auto& rows = model_.rows();
    const auto& sign = model_.gSign();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        if (info.kind == RowKind::Equality) {
            t_[i] = by[info.eqIndex];
            continue;
        }
        // Eliminating dz_k = (z/s)_k (G_k dx - bz_k) leaves d_i a_i'dx - e_i.
        double e = 0.0;
        for (int t = 0; t < info.gCount; ++t) {
            const std::int64_t k = info.gFirst + t;
            e += sign[k] * zOverS_[k] * bz[k];
        }
        // (A decoupled row, all of its multipliers zero, has e = 0.)
        t_[i] = mode_.weight[i] > 0.0 ? e / mode_.weight[i] : 0.0;
    }
    const double residual = kkt_.solve(bx, t_, dx, w_, false, target);
    dy.resize(model_.mEq());
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == RowKind::Equality) dy[rows[i].eqIndex] = w_[i];
    model_.multiplyG(dx, gdx_);
    dz.resize(model_.mG());
    for (std::int64_t k = 0; k < model_.mG(); ++k) dz[k] = zOverS_[k] * (gdx_[k] - bz[k]);
    // A row's net multiplier step comes from the KKT system rather than from
    // z/s * G dx, which amplifies the error of dx by z/s (up to 1e12 near the
    // end) on active rows. Of a two-sided row only the side with the smaller
    // weight is recovered from G dx.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        if (info.kind != RowKind::General && info.kind != RowKind::Singleton) continue;
        const std::int64_t k = info.gFirst;
        if (info.gCount == 1) {
            dz[k] = sign[k] * w_[i];
        } else {
            const bool firstSmaller = zOverS_[k] < zOverS_[k + 1];
            const std::int64_t small = firstSmaller ? k : k + 1, large = firstSmaller ? k + 1 : k;
            dz[large] = sign[large] * (w_[i] - sign[small] * dz[small]);
        }
    }
    return residual;
}

}  // namespace dorvqp
