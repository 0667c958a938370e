#include "termination.h"

#include <algorithm>
#include <cmath>

#include "rounding_floor.h"

namespace dorvqp {

Termination::Termination(const QpModel& model, const Settings& settings)
    : model_(model), settings_(settings), original_(model),
      allowance_(roundingAllowances(model.original(), settings.tolerance)) {
    start();
}

double Termination::relativeGap(const Measures& m) const {
    return m.gap / std::max(1.0, std::fabs(m.primalObjective));
}

bool Termination::residualsMet(const Measures& m) const {
    return m.primalExcess <= settings_.tolerance && m.dualResidual <= settings_.tolerance;
}

bool Termination::converged(const Measures& m) const {
    return residualsMet(m) && relativeGap(m) <= settings_.gapTolerance;
}

bool Termination::onlyDualLeft(const Measures& m) const {
    return m.primalExcess <= settings_.tolerance && relativeGap(m) <= settings_.gapTolerance &&
           m.dualResidual > settings_.tolerance;
}

bool Termination::nearlyConverged(const Measures& m) const {
    return relativeGap(m) <= settings_.endGameGap && m.primalExcess <= settings_.endGameResidual &&
           m.dualResidual <= settings_.endGameResidual;
}

double Termination::distance(const Measures& m) const {
    // NaN when any measure is: std::max would pass over it, and an iterate
    // with a NaN could then look like the best one.
    double worst = 0.0;
    for (double d : {m.primalExcess / settings_.tolerance, m.dualResidual / settings_.tolerance,
                     relativeGap(m) / settings_.gapTolerance}) {
        if (std::isnan(d)) return d;
        worst = std::max(worst, d);
    }
    return worst;
}

// Residuals near the tolerance in the scaled problem, summed in double, are
// measured again on the original problem in long double: with multipliers
// near 1e8 the rounding of the double sums can hide a residual several times
// the tolerance, and as often show one that the original problem does not
// have (degenerate problems then stall at a floor of a few times the
// tolerance that is only the sums' rounding).
Measures Termination::confirmed(Measures m, const Iterate& it) const {
    const double near = settings_.confirmationRange * settings_.tolerance;
    if (m.primalResidual > near || m.dualResidual > near) return m;
    measureOriginal(model_, it, original_);
    m.primalResidual = original_.measure.primalResidual;
    m.primalExcess = allowance_.empty() ? m.primalResidual : std::min(m.primalExcess, m.primalResidual);
    m.dualResidual = original_.measure.dualResidual;
    return m;
}

Measures Termination::measure(const Iterate& it, const Residuals& res) const {
    return confirmed(computeMeasures(model_, it, res, allowance_), it);
}

Measures Termination::measure(const Iterate& it) const { return measure(it, computeResiduals(model_, it)); }

void Termination::start() {
    best_ = Iterate();
    hasBest_ = false;
    bestMeasures_ = Measures();  // unknown until an iterate is measured
    bestMeasures_.primalObjective = bestMeasures_.primalResidual = bestMeasures_.dualResidual = bestMeasures_.gap = NAN;
    bestMerit_ = progressMerit_ = progressInfeasibility_ = HUGE_VAL;
    sinceImprovement_ = 0;
}

std::optional<Status> Termination::assess(int iteration, const Iterate& it, const Measures& m,
                                          const std::vector<double>& dx, const RunControl& control) {
    // Progress is halving the distance to termination or the larger residual
    // since the last progress: on problems whose path is long the gap can
    // grow for many iterations while the residuals fall.
    const double merit = distance(m);
    if (!std::isfinite(merit)) return Status::numerical_error;  // a breakdown: the best iterate before it
    const double infeasibility = std::max(m.primalExcess, m.dualResidual);
    if (merit < 0.5 * progressMerit_ || infeasibility < 0.5 * progressInfeasibility_) {
        sinceImprovement_ = 0;
        progressMerit_ = std::min(progressMerit_, merit);
        progressInfeasibility_ = std::min(progressInfeasibility_, infeasibility);
    } else {
        ++sinceImprovement_;
    }
    if (merit < bestMerit_) {
        bestMerit_ = merit;
        best_ = it;
        bestMeasures_ = m;
        hasBest_ = true;
    }
    if (converged(m)) return m.primalResidual <= settings_.tolerance ? Status::optimal : Status::optimal_inaccurate;
    // A certificate counts only while the corresponding residual is far from
    // met: near an optimum of a degenerate problem, large multipliers can
    // look like one.
    const double eps = settings_.infeasibilityTolerance;
    const double farFromMet = settings_.certificateResidual * settings_.tolerance;
    if (iteration > 0 && m.primalExcess > farFromMet &&
        certifiesPrimalInfeasible(model_, it.y, it.z, eps, certificateWork_)) {
        best_ = it;
        bestMeasures_ = m;
        hasBest_ = true;
        return Status::primal_infeasible;
    }
    if (iteration > 0 && m.dualResidual > farFromMet && certifiesDualInfeasible(model_, dx, eps, certificateWork_)) {
        best_ = it;
        bestMeasures_ = m;
        hasBest_ = true;
        return Status::dual_infeasible;
    }
    if (iteration >= settings_.maxIterations) return Status::max_iterations;
    if (const auto stop = control.stopRequest()) return stop;
    if (sinceImprovement_ >= settings_.stallIterations) return Status::numerical_error;
    return std::nullopt;
}

}  // namespace dorvqp
