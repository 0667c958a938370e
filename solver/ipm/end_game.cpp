#include "end_game.h"

#include "dual_refinement.h"
#include "least_norm_multipliers.h"
#include "polish.h"
#include "unscaled_residuals.h"

namespace dorvqp {

EndGame::EndGame(const QpData& original, const QpModel& model, NewtonSystem& newton, const Scaling& scaling,
                 const Termination& termination, const Settings& settings, const RunControl& control)
    : original_(original), model_(model), newton_(newton), scaling_(scaling), termination_(termination),
      settings_(settings), control_(control) {}

void EndGame::start() { polishAttempts_ = refineAttempts_ = shrinkAttempts_ = leastNormAttempts_ = 0; }

void EndGame::tryToFinish(Iterate& it, Measures& m) {
    Iterate candidate, polishedPoint;
    bool polished = false;
    auto accept = [&](const char* what) {
        const Measures cm = termination_.measure(candidate);
        if (!termination_.converged(cm)) {
            control_.log(2, "  %s: not converged (pres %.3e dres %.3e gap %.3e)", what, cm.primalResidual,
                         cm.dualResidual, cm.gap);
            return false;
        }
        it = candidate;
        m = cm;
        control_.log(1, "%s", what);
        return true;
    };
    // The multipliers' correction against the original problem's residual.
    auto refined = [&](const Iterate& from, const char* what) {
        const UnscaledResiduals u = unscaledResiduals(original_, model_, scaling_, from);
        return refineMultipliers(model_, newton_, scaling_, u.dualResidual, from, candidate) && accept(what);
    };
    // The polish costs a factorisation, so a few attempts; settling the
    // bound multipliers costs products only, so every iterate. Between the
    // steps that factor, the limits are asked again.
    if (settings_.polish && polishAttempts_ < settings_.maxPolishAttempts && !control_.mustStop()) {
        ++polishAttempts_;
        if (!polish(model_, newton_.kkt(), scaling_, settings_, it, candidate))
            control_.log(2, "  polish: the active set did not settle");
        else if (accept("polished"))
            return;
        else {
            polished = true;
            polishedPoint = candidate;
        }
    }
    settleBoundMultipliers(model_, it, candidate);
    if (accept("bound multipliers settled")) return;
    if (refineAttempts_ < settings_.maxPolishAttempts && !control_.mustStop()) {
        ++refineAttempts_;
        if (refined(it, "multipliers refined")) return;
    }
    // Last, multipliers drawn in from a drift along the unbounded dual
    // optimal set, then corrected: a few factorisations each.
    if (shrinkAttempts_ < settings_.maxShrinkAttempts && !control_.mustStop()) {
        ++shrinkAttempts_;
        const auto regularisation = newton_.kkt().regularisation();
        Iterate shrunk;
        if (shrinkMultipliers(model_, newton_.kkt(), settings_, it, shrunk)) {
            candidate = shrunk;
            if (!accept("multipliers shrunk") && !control_.mustStop()) refined(shrunk, "shrunk multipliers refined");
        }
        newton_.kkt().restoreRegularisation(regularisation);
    }
    // When the iterations have stalled with only the dual residual left and
    // multipliers large enough for their rounding to leave it, the
    // least-norm multipliers of the best point at hand (the polished one if
    // the polish found its active set), then corrected.
    if (settings_.leastNormMultipliers && leastNormAttempts_ < settings_.maxLeastNormAttempts &&
        termination_.stalledIterations() >= settings_.leastNormAfterStall && termination_.onlyDualLeft(m) &&
        multipliersNearRoundingFloor(model_, scaling_, it, settings_.tolerance) && !control_.mustStop()) {
        ++leastNormAttempts_;
        // A side computation: the iterations go on from the regularisation
        // they had.
        const auto regularisation = newton_.kkt().regularisation();
        // The columns no active side reaches keep the iterate's residual
        // unless the point itself is the active set's solution.
        if (!polished && settings_.polish) polished = polish(model_, newton_.kkt(), scaling_, settings_, it, polishedPoint);
        const bool polishedFeasible =
            polished && termination_.measure(polishedPoint).primalResidual <= settings_.tolerance;
        const Iterate& point = polishedFeasible ? polishedPoint : it;
        const double left = settings_.timeLimit > 0.0 ? settings_.timeLimit - control_.elapsed() : 0.0;
        Iterate leastNorm;
        if ((settings_.timeLimit > 0.0 && left <= 0.0) ||
            !leastNormMultipliers(model_, scaling_, settings_, left, point, leastNorm)) {
            control_.log(2, "  least-norm multipliers: none within the tolerance");
        } else {
            candidate = leastNorm;
            if (!accept("least-norm multipliers") && !control_.mustStop())
                refined(leastNorm, "least-norm multipliers refined");
        }
        newton_.kkt().restoreRegularisation(regularisation);
    }
}

}  // namespace dorvqp
