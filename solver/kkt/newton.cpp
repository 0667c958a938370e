#include "newton.h"

#include <algorithm>
#include <cmath>

namespace dorvqp {

NewtonSystem::NewtonSystem(QpModel& model, const Settings& settings)
    : model_(model), settings_(settings), kkt_(model, settings) {}

bool NewtonSystem::factor(const std::vector<double>& s, const std::vector<double>& z) {
    const auto& rows = model_.rows();
    const std::int64_t mG = model_.mG();
    zOverS_.resize(mG);
    for (std::int64_t k = 0; k < mG; ++k) zOverS_[k] = z[k] / s[k];
    xDiag_.assign(model_.n(), 0.0);
    cDiag_.assign(model_.mKkt(), 0.0);
    rowWeight_.assign(rows.size(), 0.0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        double d = 0.0;
        for (int t = 0; t < info.gCount; ++t) d += zOverS_[info.gFirst + t];
        rowWeight_[i] = d;
        // A row whose multipliers are all zero (shrunk to the boundary) is decoupled.
        if (info.kind == RowKind::General) cDiag_[info.kktIndex] = d > 0.0 ? 1.0 / d : kkt_.decouplingWeight();
        else if (info.kind == RowKind::Singleton) xDiag_[info.column] += info.coefficient * info.coefficient * d;
    }
    // Per variable, the bound side of largest weight z/s, when that weight is
    // at least 1: its multiplier step is taken from the dual equation.
    heaviestBound_.assign(model_.n(), -1);
    for (const RowInfo& info : rows) {
        if (info.kind != RowKind::Singleton) continue;
        for (int t = 0; t < info.gCount; ++t) {
            const std::int64_t k = info.gFirst + t;
            std::int64_t& best = heaviestBound_[info.column];
            if (zOverS_[k] >= 1.0 && (best < 0 || zOverS_[k] > zOverS_[best])) best = k;
        }
    }
    return kkt_.factor(xDiag_, cDiag_);
}

void NewtonSystem::solve(const std::vector<double>& bx, const std::vector<double>& by,
                         const std::vector<double>& bz, std::vector<double>& dx,
                         std::vector<double>& dy, std::vector<double>& dz) {
    // The reduced solve is refined on the reduced matrix; the large z/s
    // weights can still amplify its error in the first block of the full
    // system, so that block's residual is corrected here as well (a
    // correction that does not reduce it is undone).
    solveWithBoundSteps(bx, by, bz, dx, dy, dz);
    std::vector<double> rx(bx.size()), cx, cy, cz;
    const std::vector<double> zeroY(by.size(), 0.0), zeroZ(bz.size(), 0.0);
    double scale = 0.0;
    for (double b : bx) scale = std::max(scale, std::fabs(b));
    double norm = firstBlockResidual(bx, dx, dy, dz, rx);
    for (int step = 0; step < settings_.maxNewtonRefinements && norm > 1e-14 * (1.0 + scale); ++step) {
        solveWithBoundSteps(rx, zeroY, zeroZ, cx, cy, cz);
        for (std::size_t j = 0; j < dx.size(); ++j) dx[j] += cx[j];
        for (std::size_t i = 0; i < dy.size(); ++i) dy[i] += cy[i];
        for (std::size_t k = 0; k < dz.size(); ++k) dz[k] += cz[k];
        const double next = firstBlockResidual(bx, dx, dy, dz, rx);
        if (next > 0.5 * norm) {
            if (next > norm) {
                for (std::size_t j = 0; j < dx.size(); ++j) dx[j] -= cx[j];
                for (std::size_t i = 0; i < dy.size(); ++i) dy[i] -= cy[i];
                for (std::size_t k = 0; k < dz.size(); ++k) dz[k] -= cz[k];
            }
            break;
        }
        norm = next;
    }
}

double NewtonSystem::firstBlockResidual(const std::vector<double>& bx, const std::vector<double>& dx,
                                        const std::vector<double>& dy, const std::vector<double>& dz,
                                        std::vector<double>& rx) {
    model_.multiplyP(dx, px_);
    model_.transposeProducts(dy, dz, aty_);
    double norm = 0.0;
    rx.resize(bx.size());
    for (std::size_t j = 0; j < bx.size(); ++j) {
        rx[j] = bx[j] - px_[j] - aty_[j];
        norm = std::max(norm, std::fabs(rx[j]));
    }
    return norm;
}

void NewtonSystem::solveWithBoundSteps(const std::vector<double>& bx, const std::vector<double>& by,
                                       const std::vector<double>& bz, std::vector<double>& dx,
                                       std::vector<double>& dy, std::vector<double>& dz) {
    solveReduced(bx, by, bz, dx, dy, dz);
    // The multiplier step of an active bound, z/s * (dx_j - ...), carries the
    // error of dx_j times z/s. Taken instead from the dual equation of its
    // variable, the error moves to the complementarity row, where it is
    // multiplied by s/z, which is tiny.
    std::vector<double> rx;
    firstBlockResidual(bx, dx, dy, dz, rx);
    const auto& rows = model_.rows();
    const auto& sign = model_.gSign();
    for (std::int64_t j = 0; j < model_.n(); ++j) {
        const std::int64_t k = heaviestBound_[j];
        if (k >= 0) dz[k] += rx[j] / (sign[k] * rows[model_.gRow()[k]].coefficient);
    }
}

void NewtonSystem::solveReduced(const std::vector<double>& bx, const std::vector<double>& by,
                                const std::vector<double>& bz, std::vector<double>& dx,
                                std::vector<double>& dy, std::vector<double>& dz) {
    const auto& rows = model_.rows();
    const auto& sign = model_.gSign();
    const std::int64_t n = model_.n();
    rhs_.assign(kkt_.size(), 0.0);
    std::copy(bx.begin(), bx.end(), rhs_.begin());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        if (info.kind == RowKind::Equality) {
            rhs_[n + info.kktIndex] = by[info.eqIndex];
            continue;
        }
        // Eliminating dz_k = (z/s)_k (G_k dx - bz_k) leaves a_i'(d_i a_i dx - e_i).
        double e = 0.0;
        for (int t = 0; t < info.gCount; ++t) {
            const std::int64_t k = info.gFirst + t;
            e += sign[k] * zOverS_[k] * bz[k];
        }
        // (A decoupled row, all of its multipliers zero, has e = 0.)
        if (info.kind == RowKind::General) rhs_[n + info.kktIndex] = rowWeight_[i] > 0.0 ? e / rowWeight_[i] : 0.0;
        else if (info.kind == RowKind::Singleton) rhs_[info.column] += info.coefficient * e;
    }
    kkt_.solve(rhs_);
    dx.assign(rhs_.begin(), rhs_.begin() + n);
    dy.assign(model_.mEq(), 0.0);
    for (const RowInfo& info : rows)
        if (info.kind == RowKind::Equality) dy[info.eqIndex] = rhs_[n + info.kktIndex];
    model_.multiplyG(dx, gdx_);
    dz.resize(model_.mG());
    for (std::int64_t k = 0; k < model_.mG(); ++k) dz[k] = zOverS_[k] * (gdx_[k] - bz[k]);
    // A general row's net multiplier change is a KKT unknown: take it from
    // there rather than from z/s * G dx, which amplifies the error of dx by
    // z/s (up to 1e12 near the end) on active rows. Of a two-sided row only
    // the side with the smaller weight is recovered from G dx.
    for (const RowInfo& info : rows) {
        if (info.kind != RowKind::General) continue;
        const double v = rhs_[n + info.kktIndex];
        const std::int64_t k = info.gFirst;
        if (info.gCount == 1) {
            dz[k] = sign[k] * v;
        } else {
            const bool firstSmaller = zOverS_[k] < zOverS_[k + 1];
            const std::int64_t small = firstSmaller ? k : k + 1, large = firstSmaller ? k + 1 : k;
            dz[large] = sign[large] * (v - sign[small] * dz[small]);
        }
    }
}

}  // namespace dorvqp
