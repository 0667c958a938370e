#include "kkt_system.h"

#include <algorithm>
#include <cmath>

namespace dorvqp {
KktSystem::KktSystem(const QpModel& model, const Settings& settings)
    : settings_(settings), n_(model.n()), size_(model.n() + model.mKkt()),
      primalReg_(settings.minRegularisation), dualReg_(settings.minRegularisation) {
    assemblePattern(model);
    factorValues_.assign(pr_.size(), 0.0);
    colScale_.assign(size_, 1.0);
    solver_.init(size_, size_, factorValues_.data(), ir_.data(), jc_.data(),
                 static_cast<std::int64_t>(factorValues_.size()));
    solver_.symfactor();
    rhs_ = std::make_unique<OPTMatrix<double>>(static_cast<std::uint64_t>(size_), 1, false);
    solution_ = std::make_unique<OPTMatrix<double>>(static_cast<std::uint64_t>(size_), 1, false);
}

void KktSystem::assemblePattern(const QpModel& model) {
    const QpData& p = model.scaled();
    const auto& rows = model.rows();
    pDiag_.assign(n_, 0.0);
    jc_.assign(size_ + 1, 0);
    diagPos_.assign(size_, 0);
    std::size_t pk = 0, ak = 0;
    for (std::int64_t j = 0; j < n_; ++j) {
        jc_[j] = static_cast<std::int64_t>(ir_.size());
        diagPos_[j] = jc_[j];
        ir_.push_back(j);
        pr_.push_back(0.0);
        for (; pk < p.P.value.size() && p.P.col[pk] == j; ++pk) {
            if (p.P.row[pk] == j) {
                pDiag_[j] = p.P.value[pk];
            } else {
                ir_.push_back(p.P.row[pk]);
                pr_.push_back(p.P.value[pk]);
            }
        }
        for (; ak < p.A.value.size() && p.A.col[ak] == j; ++ak) {
            const RowInfo& info = rows[p.A.row[ak]];
            if (info.kktIndex < 0) continue;
            ir_.push_back(n_ + info.kktIndex);
            pr_.push_back(p.A.value[ak]);
        }
    }
    for (std::int64_t r = n_; r < size_; ++r) {
        jc_[r] = static_cast<std::int64_t>(ir_.size());
        diagPos_[r] = jc_[r];
        ir_.push_back(r);
        pr_.push_back(0.0);
    }
    jc_[size_] = static_cast<std::int64_t>(ir_.size());
    isP_.assign(pr_.size(), 0);
    for (std::int64_t j = 0; j < n_; ++j)
        for (std::int64_t k = jc_[j]; k < jc_[j + 1]; ++k) isP_[k] = ir_[k] < n_ && ir_[k] != j;
    trueDiag_.assign(size_, 0.0);
    regDiag_.assign(size_, 0.0);
}

void KktSystem::resetRegularisation() {
    primalReg_ = dualReg_ = settings_.minRegularisation;
}

bool KktSystem::factor(const std::vector<double>& xDiag, const std::vector<double>& cDiag, bool withoutP) {
    withoutP_ = withoutP;
    for (std::int64_t j = 0; j < n_; ++j) trueDiag_[j] = (withoutP ? 0.0 : pDiag_[j]) + xDiag[j];
    for (std::int64_t r = n_; r < size_; ++r) trueDiag_[r] = -cDiag[r - n_];
    // Start each factorisation a little below the last regularisation that
    // worked, so one hard iteration does not penalise the rest.
    const double minReg = settings_.minRegularisation, maxReg = settings_.maxRegularisation;
    primalReg_ = std::max(minReg, primalReg_ * 1e-2);
    dualReg_ = std::max(minReg, dualReg_ * 1e-2);
    while (true) {
        if (factorWith(primalReg_, dualReg_)) return true;
        if (primalReg_ >= maxReg && dualReg_ >= maxReg) return false;
        primalReg_ = std::min(maxReg, primalReg_ * 100);
        dualReg_ = std::min(maxReg, dualReg_ * 100);
        ++stats_.regularisationIncreases;
    }
}

bool KktSystem::factorWith(double primalReg, double dualReg) {
    for (std::int64_t j = 0; j < size_; ++j) {
        // An inequality row carries its own -s/z: its regularisation stays
        // below that, or near the end (s/z down to 1e-17) it would swamp the
        // row and refinement could no longer recover the row's residual.
        const double rowReg = trueDiag_[j] < 0.0 ? std::min(dualReg, -trueDiag_[j]) : dualReg;
        regDiag_[j] = j < n_ ? primalReg : -rowReg;
        pr_[diagPos_[j]] = trueDiag_[j] + regDiag_[j];
    }
    // The diagonal spans many orders of magnitude near the end (z/s and s/z
    // tend to 0 and infinity): factor S K S with S balancing every row to a
    // largest entry of about 1, so that pivoting and null-pivot tests see a
    // well-scaled matrix whatever the iteration.
    std::vector<double> rowMax(size_, 0.0);
    for (std::int64_t j = 0; j < size_; ++j)
        for (std::int64_t k = jc_[j]; k < jc_[j + 1]; ++k) {
            const double v = std::fabs(entry(k));
            rowMax[j] = std::max(rowMax[j], v);
            rowMax[ir_[k]] = std::max(rowMax[ir_[k]], v);
        }
    for (std::int64_t j = 0; j < size_; ++j) colScale_[j] = rowMax[j] > 0.0 ? 1.0 / std::sqrt(rowMax[j]) : 1.0;
    for (std::int64_t j = 0; j < size_; ++j)
        for (std::int64_t k = jc_[j]; k < jc_[j + 1]; ++k) factorValues_[k] = colScale_[ir_[k]] * entry(k) * colScale_[j];
    ++stats_.factorizations;
    solver_.factor();
    if (!solver_.factorSuccessful()) return false;
    // The matrix is quasi-definite after regularisation: n positive and mKkt
    // negative pivots. Null pivots are dependent rows (equalities that repeat
    // one another, as LP collections have) which the small regularisation
    // leaves null at the solver's threshold: the solver fixes them and
    // refinement handles the consistent remainder, so when accepted they may
    // stand as long as neither sign has more pivots than its block allows.
    // More means the regularisation did not make the matrix quasi-definite.
    std::int64_t rank = 0, negative = 0;
    solver_.rank(rank);
    solver_.numNegEigenValues(negative);
    if (acceptNullPivots_) return negative <= size_ - n_ && rank - negative <= n_;
    return rank == size_ && negative == size_ - n_;
}

void KktSystem::multiply(const std::vector<double>& v, std::vector<double>& y) const {
    y.assign(size_, 0.0);
    for (std::int64_t j = 0; j < size_; ++j) {
        for (std::int64_t k = jc_[j]; k < jc_[j + 1]; ++k) {
            const std::int64_t i = ir_[k];
            const double value = i == j ? trueDiag_[j] : entry(k);
            y[i] += value * v[j];
            if (i != j) y[j] += value * v[i];
        }
    }
}

double KktSystem::residual(const std::vector<double>& b, const std::vector<double>& v,
                           std::vector<double>& r) const {
    multiply(v, r);
    double norm = 0.0;
    for (std::int64_t i = 0; i < size_; ++i) {
        r[i] = b[i] - r[i];
        norm = std::max(norm, std::fabs(r[i]));
    }
    return norm;
}

void KktSystem::solveOnce(const std::vector<double>& b, std::vector<double>& x) {
    // K x = b  <=>  (S K S)(S^-1 x) = S b.
    double* rhs = rhs_->getRealValues();
    for (std::int64_t i = 0; i < size_; ++i) rhs[i] = colScale_[i] * b[i];
    solver_.solve(*solution_, *rhs_, 1);
    const double* solution = solution_->getRealValues();
    x.resize(size_);
    for (std::int64_t i = 0; i < size_; ++i) x[i] = colScale_[i] * solution[i];
}

void KktSystem::solve(std::vector<double>& b) {
    // Refinement against the unregularised matrix, measured on the balanced
    // system S K S (every row on its own scale, so huge decoupling or penalty
    // rows do not hide the error of the others). A correction that is not
    // small against the solution follows a (near-)null direction of K that
    // only the regularisation fixes: it is not taken.
    std::vector<double> x, product, residual(size_), correction;
    solveOnce(b, x);
    auto scaledResidual = [&] {
        multiply(x, product);
        double norm = 0.0;
        for (std::int64_t i = 0; i < size_; ++i) {
            residual[i] = b[i] - product[i];
            norm = std::max(norm, std::fabs(colScale_[i] * residual[i]));
        }
        return norm;
    };
    auto scaledNorm = [&](const std::vector<double>& v) {
        double norm = 0.0;
        for (std::int64_t i = 0; i < size_; ++i) norm = std::max(norm, std::fabs(v[i] / colScale_[i]));
        return norm;
    };
    double scaledB = 0.0;
    for (std::int64_t i = 0; i < size_; ++i) scaledB = std::max(scaledB, std::fabs(colScale_[i] * b[i]));
    const double target = 1e-15 * (1.0 + scaledB);
    double norm = scaledResidual();
    for (int step = 0; step < settings_.maxRefinementSteps && norm > target; ++step) {
        solveOnce(residual, correction);
        if (scaledNorm(correction) > 0.5 * scaledNorm(x)) break;
        for (std::int64_t i = 0; i < size_; ++i) x[i] += correction[i];
        const double next = scaledResidual();
        ++stats_.refinementSteps;
        if (next > 0.5 * norm) {
            if (next > norm)
                for (std::int64_t i = 0; i < size_; ++i) x[i] -= correction[i];
            break;
        }
        norm = next;
    }
    b = std::move(x);
}

}  // namespace dorvqp
