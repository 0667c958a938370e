// The reduced KKT matrix of the interior-point method in compressed-column
// lower-triangle form, factored by the library's sparse LDL solver:
//     [ P + Dx    C' ]      C: the equality and general inequality rows of A
//     [ C       -Dc ]      Dx, Dc: diagonals that change every iteration
// The pattern is fixed, so one symbolic analysis serves the whole solve. Each
// factorisation adds a small static regularisation (more when the inertia is
// wrong) and each solve refines against the unregularised matrix.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "dorvqp/settings.h"
#include "dorvutil/eqnsolvers.h"
#include "dorvutil/matrix.h"
#include "qp_model.h"

namespace dorvqp {

struct KktStatistics {
    int factorizations = 0;
    int regularisationIncreases = 0;
    int refinementSteps = 0;
};

class KktSystem {
public:
    KktSystem(const QpModel& model, const Settings& settings);

    std::int64_t size() const { return size_; }
    // xDiag (n entries, added to P's diagonal) and cDiag (mKkt entries, >= 0,
    // entered negated). Returns false when no regularisation gives a
    // factorisation of the right inertia.
    // withoutP: the matrix [xDiag A'; A -cDiag] instead (the multipliers'
    // own least-norm systems).
    bool factor(const std::vector<double>& xDiag, const std::vector<double>& cDiag, bool withoutP = false);
    // Overwrites b (size() entries) with the solution of K v = b.
    void solve(std::vector<double>& b);
    // Whether a factorisation with null pivots (dependent rows) counts as
    // one; otherwise the regularisation grows until there are none.
    void acceptNullPivots(bool accept) { acceptNullPivots_ = accept; }
    // Forgets the regularisation that earlier factorisations needed.
    void resetRegularisation();
    // The regularisation that the next factorisation starts from, to put
    // back after factorisations that are side computations.
    std::pair<double, double> regularisation() const { return {primalReg_, dualReg_}; }
    void restoreRegularisation(const std::pair<double, double>& r) { primalReg_ = r.first, dualReg_ = r.second; }
    // r = b - K v with the unregularised diagonal; returns the largest |r_i|.
    double residual(const std::vector<double>& b, const std::vector<double>& v, std::vector<double>& r) const;
    const KktStatistics& statistics() const { return stats_; }
    // Large enough that a row decoupled or a variable pinned with it errs by
    // rounding only.
    double decouplingWeight() const { return settings_.decouplingWeight; }

private:
    void assemblePattern(const QpModel& model);
    bool factorWith(double primalReg, double dualReg);
    // Stored entry k of the matrix being factored.
    double entry(std::int64_t k) const { return withoutP_ && isP_[k] ? 0.0 : pr_[k]; }
    // y = K v with the unregularised diagonal.
    void multiply(const std::vector<double>& v, std::vector<double>& y) const;
    void solveOnce(const std::vector<double>& b, std::vector<double>& x);

    const Settings& settings_;
    std::int64_t n_ = 0;
    std::int64_t size_ = 0;
    std::vector<std::int64_t> jc_, ir_;
    std::vector<double> pr_;            // the matrix, regularised diagonal included
    std::vector<double> factorValues_;  // S pr S, what the solver factors
    std::vector<double> colScale_;      // S
    std::vector<std::int64_t> diagPos_;
    std::vector<double> pDiag_;     // P's diagonal (0 where P stores none)
    std::vector<char> isP_;         // entries of pr_ that hold P's off-diagonal
    bool withoutP_ = false;
    std::vector<double> trueDiag_;  // the diagonal without regularisation
    std::vector<double> regDiag_;   // what the factorised matrix adds to it
    double primalReg_;
    double dualReg_;
    EqnSolverSparseLDL solver_;
    std::unique_ptr<OPTMatrix<double>> rhs_, solution_;
    KktStatistics stats_;
    bool acceptNullPivots_ = true;
};

}  // namespace dorvqp
