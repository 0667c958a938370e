// The reduced KKT matrix, the one owner of every linear system the method
// solves, in compressed-column lower-triangle form for the library's sparse
// LDL solver:
//     [ P + Dx    C' ]      C: the equality and general rows of A
//     [ C       -Dc ]      Dx, Dc: diagonals a mode sets
// Every mode is one of the same form: each row i of A the method keeps has a
// net multiplier w_i and satisfies
//     a_i'x - c_i w_i = t_i,   c_i = 1 / weight_i,
// and P x + A'w = bx. A one-entry row (a variable bound) is eliminated,
// w_i = weight_i (a x_j - t_i), into the diagonal; a general or equality row
// is a row of C (an infinite weight makes it an equality, a zero weight
// decouples it). The Newton step sets the weights from z/s, the polish from
// the active set, the least-norm multipliers from the active set without P.
// The pattern is fixed, so one symbolic analysis serves every mode. This class
// owns the regularisation (static, raised while the inertia is wrong), the
// balancing of the factored matrix, the factor object's pivot threshold and
// the one refinement loop.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "dorvqp/settings.h"
#include "dorvutil/eqnsolvers.h"
#include "dorvutil/matrix.h"
#include "kkt_factorization.h"
#include "flexible_gmres.h"
#include "normal_equations.h"
#include "qp_model.h"

namespace dorvqp {

struct KktStatistics {
    int factorizations = 0;
    int regularisationIncreases = 0;
    int refinementSteps = 0;
    int lowPivotFactorizations = 0;  // at the low pivot threshold (Settings::lowPivotThreshold)
    int augmentedFallbacks = 0;      // the normal equations handed over to the augmented system
    int krylovRefinements = 0;       // solves refined by the Krylov method on the factors
};

// Where a solve's refinement may stop: once the residual on the balanced
// rows is at most relative * (1 + the balanced right-hand side's size) or
// absolute, whichever is larger. The default asks for all that rounding
// allows (in practice the loop stops when a step no longer halves the
// residual); a solve whose result is added to a direction that has a
// residual already can stop at that one: each step costs a solve.
struct RefinementTarget {
    double relative = 1e-15;
    double absolute = 0.0;
    // A solve from a given start also takes the Krylov refinement on the
    // normal equations' factors where the refinement loop stalls.
    bool krylovFromStart = false;
};

// Which system the factorisations are of, and why (forecast costs in flops
// of a factorisation and the solves that follow it; 0 where not forecast).
struct KktChoice {
    bool normalEquations = false;
    bool compared = false;           // both forecast (P diagonal, the form chosen automatically)
    double normalCost = 0.0, augmentedCost = 0.0;
    bool augmentedAnalysed = false;  // false: augmentedCost is only a floor, which the normal equations beat
    std::int64_t normalRows = 0, apartColumns = 0;   // columns solved apart from N (free, dense)
};

// What a mode puts on the diagonal.
struct KktMode {
    std::vector<double> weight;     // per row of A; +inf allowed for general rows
    double equalityDiagonal = 0.0;  // c_i of the equality rows
    bool withoutP = false;          // the multipliers' own systems leave P out
};

class KktSystem {
public:
    // With `kept` of the same pattern (a re-solve's), its factor object and
    // analysis serve this system; otherwise a new one does.
    KktSystem(const QpModel& model, const Settings& settings, std::shared_ptr<KktFactorization> kept = nullptr);

    // The factor object, for a re-solve to keep.
    const std::shared_ptr<KktFactorization>& factorization() const { return factorization_; }

    // Factors the mode's matrix; false when no regularisation gives a
    // factorisation of the right inertia (or the factor object was told to
    // stop: see stopped()).
    bool factor(const KktMode& mode);
    // x (n) and w (one per row of A, 0 for the rows the method drops) from bx
    // (n) and t (one per row of A). With fromStart the given x and w are the
    // starting point the refinement corrects (the polish starts from the
    // iterate so that degenerate multipliers stay near it); otherwise the
    // plain solve is. Returns the residual left on the balanced rows, which
    // is comparable between the solves of one factorisation; infinite (and
    // no solution) when a stop request ended the factorisation it needed.
    double solve(const std::vector<double>& bx, const std::vector<double>& t, std::vector<double>& x,
                 std::vector<double>& w, bool fromStart = false, const RefinementTarget& target = {});

    // Whether a factorisation with null pivots (dependent rows) counts as
    // one; otherwise the regularisation grows until there are none.
    void acceptNullPivots(bool accept) { acceptNullPivots_ = accept; }
    // Whether factorisations may use the low pivot threshold where delayed
    // pivots make the usual one costly; false returns to the usual one.
    void allowLowPivotThreshold(bool allow);
    // Whether the refinement loop's corrections are also refined by the
    // factor object: far from the solution the loop's own steps are enough,
    // near it the last bits of every solve decide the end game.
    void refineCorrectionsOnHost(bool refine) { hostRefinesCorrections_ = refine; }
    // Forgets the regularisation that earlier factorisations needed.
    void resetRegularisation();
    // The regularisation that the next factorisation starts from, to put
    // back after factorisations that are side computations.
    std::pair<double, double> regularisation() const { return {primalReg_, dualReg_}; }
    void restoreRegularisation(const std::pair<double, double>& r) { primalReg_ = r.first, dualReg_ = r.second; }
    // Large enough that a row decoupled or a variable pinned with it errs by
    // rounding only.
    double decouplingWeight() const { return settings_.decouplingWeight; }
    // The last factorisation gave up because the factor object was told to stop.
    bool stopped() const { return stopped_; }
    const KktChoice& choice() const { return choice_; }
    // Entries in the factors of the system factored last (for benchmarks).
    std::int64_t factorEntries() const;
    // The normal equations when they are the factored system, else null.
    const NormalEquations* normalEquations() const { return normal_.get(); }
    const KktStatistics& statistics() const { return stats_; }
    // Whether the factorisations are of the normal equations (until a solve
    // hands the run over to the augmented system).
    bool viaNormalEquations() const { return normal_ != nullptr; }

private:
    void assemblePattern();
    // The pattern, and its factor object: `kept` when it has this pattern.
    // Runs in the constructor before the members that follow factorization_.
    std::shared_ptr<KktFactorization> assembleFactorization(std::shared_ptr<KktFactorization> kept);
    // The normal equations where P is diagonal and (unless the settings say
    // which) their forecast cost is below the augmented system's.
    void chooseForm();
    // The forecast cost of the augmented system's factorisation and solves:
    // a Cholesky analysis of its pattern (the pivots of the LDL' factor
    // object can only add to it).
    double augmentedForecast() const;
    // At most augmentedForecast(), from the system's entries alone.
    double augmentedFloor() const;
    bool factorNormalEquations(double dualReg);
    // A solve through the normal equations that refinement could not make
    // accurate: the augmented system from now on, factored for the mode in
    // place. False when that factorisation fails or is stopped.
    bool returnToAugmentedSystem();
    bool factorWith(double primalReg, double dualReg);
    // One factorisation of the values in place at the given pivot
    // threshold; true when it succeeded with an inertia the mode allows.
    bool factorAt(double pivotThreshold);
    double factorFlops() const;
    // The last factorisation at the usual threshold cost delayedPivotCost
    // times the flops of the low threshold's (once those are known).
    bool lowThresholdPays() const;
    // A solve at the low threshold that refinement could not make accurate:
    // the same matrix at the usual threshold, for this solve and the rest.
    // False when that factorisation fails (the low one is then restored).
    bool returnToUsualThreshold();
    // Stored entry k of the matrix being factored (P left out in a mode without it).
    double entry(std::int64_t k) const { return mode_.withoutP && isP_[k] ? 0.0 : pr_[k]; }
    // The row-form residual of (x, w): rx = bx - P x - A'w, with each heavy
    // bound's multiplier first set so that its variable's entry of rx
    // vanishes, and rt = t - a_i'x + c_i w_i on the rows of the KKT matrix.
    // Returns its largest entry on the balanced scale.
    double residual(const std::vector<double>& bx, const std::vector<double>& t, const std::vector<double>& x,
                    std::vector<double>& w);
    // The reduced solve of (bx, t) into (x, w), with the bounds' multipliers
    // from their elimination. A correction leaves the factor object's own
    // refinement out: the refinement loop measures and corrects it anyway.
    enum class Solving { Solution, Correction };
    void solveReduced(const std::vector<double>& bx, const std::vector<double>& t, std::vector<double>& x,
                      std::vector<double>& w, Solving what);
    // The eliminated multiplier weight_i (a x_j - t_i) of one-entry row i.
    double boundMultiplier(std::size_t i, const std::vector<double>& x, const std::vector<double>& t) const;
    // One solve of the regularised, balanced factorisation, in place.
    void solveOnce(std::vector<double>& v, Solving what);
    // FGMRES on the unregularised system, preconditioned by the factored
    // system's solve, from (x, w) whose residual is `norm`; keeps the
    // better of the two and returns its residual.
    double krylovRefinement(const std::vector<double>& bx, const std::vector<double>& t, std::vector<double>& x,
                            std::vector<double>& w, double enough, double norm);
    // Whether a solve whose stationary refinement stalls takes the Krylov
    // refinement: on the normal equations, and on the augmented system of an LP.
    bool krylovRefines() const;
    // Whether a refined normal-equations solve with residual `norm` is one the
    // augmented system would do better.
    bool normalSolveFails(const std::vector<double>& bx, const std::vector<double>& t, const std::vector<double>& x,
                          const std::vector<double>& w, double norm) const;
    // The size of (bx, t) on the balanced rows the refinement measures, the
    // one-entry rows' targets (on their variables' rows) included.
    double rightHandSide(const std::vector<double>& bx, const std::vector<double>& t) const;
    // The size of (x, w) on the KKT matrix's rows, balanced.
    double balancedSize(const std::vector<double>& x, const std::vector<double>& w) const;

    const QpModel& model_;
    const Settings& settings_;
    std::int64_t n_ = 0;
    std::int64_t size_ = 0;
    std::vector<std::int64_t> jc_, ir_;
    std::vector<double> pr_;            // the matrix, regularised diagonal included
    std::vector<double> colScale_;      // S
    std::vector<std::int64_t> diagPos_;
    std::vector<double> pDiag_;         // P's diagonal (0 where P stores none)
    std::vector<char> isP_;             // entries of pr_ that hold P's off-diagonal
    std::vector<double> trueDiag_;      // the diagonal without regularisation
    std::vector<std::int64_t> kktRow_;  // per KKT constraint row: its row of A
    std::vector<std::int64_t> heavyBound_;  // per variable: its one-entry row of largest weight >= 1, or -1
    KktMode mode_;
    double primalReg_;
    double dualReg_;
    // The factor object; its values are S pr S, what the solver factors.
    std::shared_ptr<KktFactorization> factorization_;
    EqnSolverSparseLDL& solver_;
    std::vector<double>& factorValues_;
    std::unique_ptr<NormalEquations> normal_;   // the factored system instead of solver_'s, when chosen
    KktChoice choice_;
    std::vector<double> hDiag_, dcDiag_;        // the normal equations' diagonals
    std::unique_ptr<FlexibleGmres> gmres_;      // made at the first Krylov refinement
    std::vector<double> krylovRhs_, krylovSolution_, krylovWork_;
    std::unique_ptr<OPTMatrix<double>> rhs_, solution_;
    KktStatistics stats_;
    bool acceptNullPivots_ = true;
    bool krylovRefused_ = false;   // a Krylov refinement on these factors gained nothing
    bool hostRefinesCorrections_ = true;
    // The factor object's pivot threshold: the usual one (the factor
    // object's own) until one of its factorisations costs delayedPivotCost
    // times the flops of one at the low threshold; back to the usual one for
    // good when a solve at the low one is not accurate or it has failed (a
    // wrong inertia: that matrix factored at the usual one) more often than
    // it served.
    enum class Pivoting { Usual, Low, UsualForGood };
    Pivoting pivoting_ = Pivoting::Usual;
    bool factoredLow_ = false;   // the factors in place are the low threshold's
    int lowServed_ = 0, lowFailed_ = 0;   // factorisations at the low threshold
    bool mayLowerThreshold_ = true;
    double usualThreshold_ = 0.0;
    std::int64_t usualHostRefinement_ = 0;   // the factor object's own refinement steps
    double usualFlops_ = -1.0;   // of the last factorisation at the usual threshold
    double lowFlops_ = -1.0;     // of the first at the low threshold
    bool stopped_ = false;
    // Workspace, sized once.
    std::vector<double> reduced_, rowMax_, rx_, rt_, ax_, px_, atw_, dx_, dw_, lastX_, lastW_, startX_, startW_;
};

}  // namespace dorvqp
