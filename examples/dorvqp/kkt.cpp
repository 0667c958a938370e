/*
 * Factors and solves a symmetric KKT system of which one triangle is stored by columns. The
 * constructor fixes the pattern and runs the symbolic analysis once; after that factor rewrites
 * only the diagonal, raising the regularisation until the pivots have the expected signs. solve
 * then works with those factors but refines against the matrix without regularisation, so it needs
 * a successful factor first. The two diagonals are kept apart for this: trueDiag_ for products,
 * its sum with regDiag_ for the solver.
 */
#include "kkt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dorvqp {
namespace {

constexpr double minPrimalReg = 1e-10;
constexpr double minDualReg = 1e-10;
constexpr double maxReg = 1e-2;
constexpr int maxRefinementSteps = 10;

// A little under twice the double epsilon of 2.2e-16, so further refinement has almost nothing
// left to gain.
constexpr double targetBackwardError = 4e-16;

}  // namespace

KktSystem::KktSystem(const QpModel& model)
    : n_(model.n()), size_(model.n() + model.mKkt()), primalReg_(minPrimalReg), dualReg_(minDualReg) {
    assemblePattern(model);
    // The solver works on these arrays in place: factorWith changes pr_ and calls factor without
    // passing it again. None of the three may be resized after this.
    solver_.init(size_, size_, pr_.data(), ir_.data(), jc_.data(), static_cast<std::int64_t>(pr_.size()));
    solver_.symfactor();
    rhs_ = std::make_unique<OPTMatrix<double>>(static_cast<std::uint64_t>(size_), 1, false);
    solution_ = std::make_unique<OPTMatrix<double>>(static_cast<std::uint64_t>(size_), 1, false);
}

void KktSystem::assemblePattern(const QpModel& model) {
    const Problem& p = model.scaled();
    const auto& rows = model.rows();
    pDiag_.assign(n_, 0.0);
    jc_.assign(size_ + 1, 0);
    diagPos_.assign(size_, 0);
    // Both cursors only move forward, so the entries of P and A must be sorted by column.
    std::size_t pk = 0, ak = 0;
    for (std::int64_t j = 0; j < n_; ++j) {
        jc_[j] = static_cast<std::int64_t>(ir_.size());
        // The diagonal slot comes first in its column and exists even where P has no diagonal
        // entry, because the regularisation needs a place.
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
            // Rows with a negative kktIndex have no row in this system. Of the others, index 1
            // with n_ = 3 lands in row 4.
            if (info.kktIndex < 0) continue;
            ir_.push_back(n_ + info.kktIndex);
            pr_.push_back(p.A.value[ak]);
        }
    }
    // Constraint columns hold just their diagonal; the entries of A already stand in the variable
    // columns, and multiply mirrors them.
    for (std::int64_t r = n_; r < size_; ++r) {
        jc_[r] = static_cast<std::int64_t>(ir_.size());
        diagPos_[r] = jc_[r];
        ir_.push_back(r);
        pr_.push_back(0.0);
    }
    jc_[size_] = static_cast<std::int64_t>(ir_.size());
    trueDiag_.assign(size_, 0.0);
    regDiag_.assign(size_, 0.0);
}

bool KktSystem::factor(const std::vector<double>& xDiag, const std::vector<double>& cDiag) {
    for (std::int64_t j = 0; j < n_; ++j) trueDiag_[j] = pDiag_[j] + xDiag[j];
    for (std::int64_t r = n_; r < size_; ++r) trueDiag_[r] = -cDiag[r - n_];
    // Start each factorisation a little below the last regularisation that
    // worked, so one hard iteration does not penalise the rest.
    primalReg_ = std::max(minPrimalReg, primalReg_ * 1e-2);
    dualReg_ = std::max(minDualReg, dualReg_ * 1e-2);
    while (true) {
        if (factorWith(primalReg_, dualReg_)) return true;
        if (primalReg_ >= maxReg && dualReg_ >= maxReg) return false;
        // From 1e-10 the tries go on to about 1e-8, 1e-6, 1e-4 and 1e-2; a failure with both at
        // maxReg ends the loop.
        primalReg_ = std::min(maxReg, primalReg_ * 100);
        dualReg_ = std::min(maxReg, dualReg_ * 100);
        ++stats_.regularisationIncreases;
    }
}

bool KktSystem::factorWith(double primalReg, double dualReg) {
    for (std::int64_t j = 0; j < size_; ++j) {
        // The signs push variable diagonals up and constraint diagonals down, towards the pivot
        // signs tested below.
        regDiag_[j] = j < n_ ? primalReg : -dualReg;
        pr_[diagPos_[j]] = trueDiag_[j] + regDiag_[j];
    }
    ++stats_.factorizations;
    solver_.factor();
    if (!solver_.factorSuccessful()) return false;
    // The matrix is quasi-definite after regularisation: n positive and mKkt
    // negative pivots, no null pivot. Anything else means the regularisation
    // did not cover a (near-)singular block.
    std::int64_t rank = 0, negative = 0;
    solver_.rank(rank);
    solver_.numNegEigenValues(negative);
    // With n_ = 3 and size_ = 5, this asks for rank 5 and exactly 2 negative pivots.
    return rank == size_ && negative == size_ - n_;
}

void KktSystem::multiply(const std::vector<double>& v, std::vector<double>& y,
                         std::vector<double>& size) const {
    y.assign(size_, 0.0);
    size.assign(size_, 0.0);
    for (std::int64_t j = 0; j < size_; ++j) {
        for (std::int64_t k = jc_[j]; k < jc_[j + 1]; ++k) {
            const std::int64_t i = ir_[k];
            // pr_ holds the regularised diagonal, so the true one is taken here; otherwise
            // refinement would converge to the solution of the regularised system.
            const double value = i == j ? trueDiag_[j] : pr_[k];
            y[i] += value * v[j];
            size[i] += std::fabs(value * v[j]);
            if (i != j) {
                y[j] += value * v[i];
                size[j] += std::fabs(value * v[i]);
            }
        }
    }
}

void KktSystem::solveOnce(const std::vector<double>& b, std::vector<double>& x) {
    std::memcpy(rhs_->getRealValues(), b.data(), size_ * sizeof(double));
    solver_.solve(*solution_, *rhs_, 1);
    x.assign(solution_->getRealValues(), solution_->getRealValues() + size_);
}

// Componentwise backward error of x: max |b - Kx|_i / (|b| + |K||x|)_i. It
// judges every row on its own scale, so rows with huge diagonals (decoupled
// or penalised) do not hide the error of the others.
static double backwardError(const std::vector<double>& b, const std::vector<double>& residual,
                     const std::vector<double>& size) {
    double error = 0.0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double denominator = std::fabs(b[i]) + size[i];
        // A zero denominator means that b and every product in the row are zero, so the residual
        // is zero too and the row is skipped.
        if (denominator > 0.0) error = std::max(error, std::fabs(residual[i]) / denominator);
    }
    return error;
}

// b enters as the right-hand side and leaves as the solution.
void KktSystem::solve(std::vector<double>& b) {
    std::vector<double> x, residual, size, correction;
    solveOnce(b, x);
    double previous = HUGE_VAL;
    for (int step = 0;; ++step) {
        multiply(x, residual, size);
        for (std::int64_t i = 0; i < size_; ++i) residual[i] = b[i] - residual[i];
        const double error = backwardError(b, residual, size);
        // The first pass cannot get here, as previous starts at infinity, so correction is filled
        // by the time it is subtracted.
        if (error > previous) {  // the last correction did not help: undo it
            for (std::int64_t i = 0; i < size_; ++i) x[i] -= correction[i];
            break;
        }
        // Going from 1e-12 to 9.5e-13 gains less than a tenth, so the loop stops there and keeps
        // the better x.
        if (error <= targetBackwardError || step == maxRefinementSteps || error > 0.9 * previous) break;
        previous = error;
        solveOnce(residual, correction);
        for (std::int64_t i = 0; i < size_; ++i) x[i] += correction[i];
        ++stats_.refinementSteps;
    }
    b = std::move(x);
}

}  // namespace dorvqp
