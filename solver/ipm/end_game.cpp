#include "end_game.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dual_refinement.h"
#include "least_norm_multipliers.h"
#include "multiplier_rounding.h"
#include "polish.h"

namespace dorvqp {
namespace {

// An unsettled polish is tried again once mu is this share of its mu then.
constexpr double unsettledShare = 0.1;
// A dual residual accepted above this share of the tolerance gets one more
// correction; the multipliers' last bits are stepped down to it.
constexpr double marginShare = 0.5;
// Above this many tolerances the dual residual is more than the multipliers'
// last bits.
constexpr double roundingReach = 10.0;
// Above this many tolerances the iterations are still reducing the
// residuals: the multipliers' corrections are for what is left near the
// tolerance (their rounding or drift), and each costs a factorisation.
constexpr double correctionReach = 100.0;

}  // namespace

EndGame::EndGame(const QpModel& model, NewtonSystem& newton, const Termination& termination, const Settings& settings,
                 const RunControl& control)
    : model_(model), newton_(newton), termination_(termination), settings_(settings), control_(control) {}

void EndGame::start() {
    polishAttempts_ = refineAttempts_ = shrinkAttempts_ = leastNormAttempts_ = 0;
    unsettledMu_ = HUGE_VAL;
}

bool EndGame::accept(const Iterate& candidate, const char* what, Iterate& it, Measures& m) const {
    const Measures cm = termination_.measure(candidate);
    if (termination_.onlyDualLeft(cm) && cm.dualResidual <= roundingReach * settings_.tolerance) {
        Iterate rounded = candidate;
        if (roundMultipliers(model_, marginShare * settings_.tolerance, rounded)) {
            const Measures rm = termination_.measure(rounded);
            control_.log(2, "  %s, multipliers rounded: dres %.3e -> %.3e", what, cm.dualResidual, rm.dualResidual);
            if (termination_.converged(rm)) {
                it = std::move(rounded);
                m = rm;
                control_.log(1, "%s", what);
                return true;
            }
        }
    }
    if (!termination_.converged(cm)) {
        control_.log(2, "  %s: not converged (pres %.3e dres %.3e gap %.3e)", what, cm.primalResidual, cm.dualResidual,
                     cm.gap);
        return false;
    }
    it = candidate;
    m = cm;
    control_.log(1, "%s", what);
    return true;
}

// The multipliers' correction of `from` against the original problem's
// residual into `corrected`, and what is left of it, the spacing of large
// multipliers, absorbed by the point into `absorbed`. 0: the correction
// failed, 1: only `corrected` is set, 2: both are.
int EndGame::correctAndAbsorb(const Iterate& from, Iterate& corrected, Iterate& absorbed) {
    const OriginalPoint u = measureOriginal(model_, from);
    if (!refineMultipliers(model_, newton_, u.measure.dual, from, corrected)) return 0;
    const OriginalPoint left = measureOriginal(model_, corrected);
    return absorbDualResidual(model_, left.measure.dual, corrected, absorbed) ? 2 : 1;
}

bool EndGame::refined(const Iterate& from, const char* what, Iterate& it, Measures& m) {
    Iterate corrected, absorbed;
    const int steps = correctAndAbsorb(from, corrected, absorbed);
    if (steps == 0) return false;
    if (accept(corrected, what, it, m)) return true;
    if (steps < 2 || !accept(absorbed, "dual residual absorbed by the point", it, m)) return false;
    // Accepted near the tolerance, the pair of steps is tried once more from
    // there and kept where it leaves less: a margin against another
    // machine's rounding.
    if (m.dualResidual > marginShare * settings_.tolerance && !control_.mustStop() &&
        correctAndAbsorb(it, corrected, absorbed) == 2) {
        const Measures cm = termination_.measure(absorbed);
        if (termination_.converged(cm) && cm.dualResidual < m.dualResidual) {
            it = absorbed;
            m = cm;
            control_.log(2, "  absorbed again: dres %.3e", m.dualResidual);
        }
    }
    return true;
}

void EndGame::tryToFinish(Iterate& it, Measures& m) {
    // The polish costs a factorisation, so a few attempts; settling the
    // bound multipliers costs products only, so every iterate. Between the
    // steps that factor, the limits are asked again.
    // A polish whose active set did not settle is tried again only once mu
    // has fallen tenfold: the guess changes little from one iterate to the
    // next, and each unsettled attempt costs a factorisation per round.
    Iterate candidate;
    std::optional<Iterate> polished;
    if (settings_.polish && polishAttempts_ < settings_.maxPolishAttempts && m.mu <= unsettledMu_ * unsettledShare &&
        !control_.mustStop()) {
        ++polishAttempts_;
        if (!polish(model_, newton_.kkt(), settings_, it, candidate)) {
            control_.log(2, "  polish: the active set did not settle");
            unsettledMu_ = m.mu;
        } else if (accept(candidate, "polished", it, m)) {
            return;
        } else {
            polished = candidate;
            if (polishFurther(it, m)) return;
        }
    }
    settleBoundMultipliers(model_, it, candidate);
    if (accept(candidate, "bound multipliers settled", it, m)) return;
    // The rest corrects multipliers against the dual residual: with the
    // residuals met, only the gap is left, which the iterations close; far
    // from met, the iterations are still reducing them.
    if (termination_.residualsMet(m)) return;
    if (std::max(m.primalResidual, m.dualResidual) > correctionReach * settings_.tolerance) return;
    // Without P the corrections and the shrink move only multipliers (the
    // absorbing step needs P): a primal residual not met stays so, and each
    // attempt would cost its factorisations for nothing (OSA-30: 6 of 28).
    const bool multipliersCanFinish = termination_.primalMet(m) || model_.P().nonzeros() > 0;
    if (multipliersCanFinish && refineAttempts_ < settings_.maxPolishAttempts && !control_.mustStop()) {
        ++refineAttempts_;
        if (refined(it, "multipliers refined", it, m)) return;
    }
    // Shrinking is for multipliers that drifted far enough for their rounding
    // to hold the dual residual up.
    const bool nearFloor = multipliersNearRoundingFloor(model_, it, settings_.tolerance);
    if (multipliersCanFinish && nearFloor && shrinkAttempts_ < settings_.maxShrinkAttempts && !control_.mustStop()) {
        ++shrinkAttempts_;
        if (tryShrink(it, m)) return;
    }
    if (settings_.leastNormMultipliers && leastNormAttempts_ < settings_.maxLeastNormAttempts &&
        termination_.stalledIterations() >= settings_.leastNormAfterStall && termination_.onlyDualLeft(m) && nearFloor &&
        !control_.mustStop()) {
        ++leastNormAttempts_;
        tryLeastNorm(polished, it, m);
    }
}

// On the normal equations a polish's solves can stop short along N's
// near-null directions (CONT-300's active bounds: pres 4e-9): the same
// guess once more with the Krylov refinement. Not the first time: from an
// inconsistent guess it moves the active set (DEGEN2's did not settle).
bool EndGame::polishFurther(Iterate& it, Measures& m) {
    if (!newton_.kkt().viaNormalEquations() || control_.mustStop()) return false;
    RefinementTarget further;
    further.krylovFromStart = true;
    Iterate candidate;
    return polish(model_, newton_.kkt(), settings_, it, candidate, further) &&
           accept(candidate, "polished further", it, m);
}

// Multipliers drawn in from a drift along the unbounded dual optimal set,
// then corrected: a few factorisations, a side computation whose
// regularisation the iterations do not keep.
bool EndGame::tryShrink(Iterate& it, Measures& m) {
    const auto regularisation = newton_.kkt().regularisation();
    Iterate shrunk;
    const bool done = shrinkMultipliers(model_, newton_.kkt(), settings_, it, shrunk) &&
                      (accept(shrunk, "multipliers shrunk", it, m) ||
                       (!control_.mustStop() && refined(shrunk, "shrunk multipliers refined", it, m)));
    newton_.kkt().restoreRegularisation(regularisation);
    return done;
}

// Once the iterations have stalled with only the dual residual left and
// multipliers large enough for their rounding to leave it: the least-norm
// multipliers of the best point at hand, then corrected. That point is the
// polished one when the polish meets the rows (on the columns no active side
// reaches, only the active set's solution has no residual of its own).
bool EndGame::tryLeastNorm(std::optional<Iterate>& polished, Iterate& it, Measures& m) {
    const auto regularisation = newton_.kkt().regularisation();
    if (!polished && settings_.polish) {
        Iterate p;
        if (polish(model_, newton_.kkt(), settings_, it, p)) polished = p;
    }
    const bool polishedFeasible =
        polished && termination_.measure(*polished).primalResidual <= settings_.tolerance;
    const Iterate point = polishedFeasible ? *polished : it;
    // Those of the drifted rows alone first: where they are few, a far
    // smaller problem than the whole one, which is the fallback.
    bool done = false;
    for (const bool driftedOnly : {true, false}) {
        const char* what = driftedOnly ? "least-norm multipliers of the drifted rows" : "least-norm multipliers";
        const double left = settings_.timeLimit > 0.0 ? settings_.timeLimit - control_.elapsed() : 0.0;
        Iterate leastNorm;
        if (control_.mustStop() || (settings_.timeLimit > 0.0 && left <= 0.0)) break;
        if (!leastNormMultipliers(model_, settings_, left, driftedOnly, point, leastNorm)) {
            control_.log(2, "  %s: none within the tolerance", what);
            continue;
        }
        const std::string refinedWhat = std::string(what) + " refined";
        done = accept(leastNorm, what, it, m) ||
               (!control_.mustStop() && refined(leastNorm, refinedWhat.c_str(), it, m));
        if (done) break;
    }
    newton_.kkt().restoreRegularisation(regularisation);
    return done;
}

}  // namespace dorvqp
