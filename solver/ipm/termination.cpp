#include "termination.h"

#include <algorithm>
#include <cmath>

#include "rounding_floor.h"

namespace dorvqp {

Termination::Termination(const QpModel& model, const Settings& settings)
    : model_(model), settings_(settings), original_(model),
      allowance_(roundingAllowances(model.original(), settings.tolerance)) {
    const QpData& original = model.original();
    for (std::int64_t i = 0; i < original.m; ++i)
        for (double side : {original.l[i], original.u[i]})
            if (isFiniteBound(side)) sideSize_ = std::max(sideSize_, std::fabs(side));
    for (double v : original.q) costSize_ = std::max(costSize_, std::fabs(v));
    start();
}

double Termination::primalTolerance(const Measures& m) const {
    return settings_.tolerance + settings_.toleranceRel * m.primalScale;
}

double Termination::dualTolerance(const Measures& m) const {
    return settings_.tolerance + settings_.toleranceRel * m.dualScale;
}

// In the original problem's units: A x row by row (bound rows are x), P x and
// A'w column by column, the cost's share of the dual residual taken out.
void Termination::measureScales(const Residuals& res, Measures& m) const {
    const Scaling& scaling = model_.scaling();
    double ax = 0.0, px = 0.0, aw = 0.0;
    for (std::size_t i = 0; i < res.ax.size(); ++i) ax = std::max(ax, std::fabs(scaling.originalRowResidual(i, res.ax[i])));
    const auto& q = model_.q();
    for (std::size_t j = 0; j < res.px.size(); ++j) {
        px = std::max(px, std::fabs(scaling.originalDualResidual(j, res.px[j])));
        aw = std::max(aw, std::fabs(scaling.originalDualResidual(j, res.dual[j] - res.px[j] - q[j])));
    }
    m.primalScale = std::max(ax, sideSize_);
    m.dualScale = std::max({px, aw, costSize_});
}

double Termination::relativeGap(const Measures& m) const {
    return m.gap / std::max(1.0, std::fabs(m.primalObjective));
}

bool Termination::primalMet(const Measures& m) const { return m.primalExcess <= primalTolerance(m); }

bool Termination::residualsMet(const Measures& m) const { return primalMet(m) && m.dualResidual <= dualTolerance(m); }

bool Termination::converged(const Measures& m) const {
    return residualsMet(m) && relativeGap(m) <= settings_.gapTolerance;
}

bool Termination::onlyDualLeft(const Measures& m) const {
    return m.primalExcess <= primalTolerance(m) && relativeGap(m) <= settings_.gapTolerance &&
           m.dualResidual > dualTolerance(m);
}

bool Termination::nearlyConverged(const Measures& m) const {
    return relativeGap(m) <= settings_.endGameGap && m.primalExcess <= settings_.endGameResidual &&
           m.dualResidual <= settings_.endGameResidual;
}

double Termination::distance(const Measures& m) const {
    // NaN when any measure is: std::max would pass over it, and an iterate
    // with a NaN could then look like the best one.
    double worst = 0.0;
    for (double d : {m.primalExcess / primalTolerance(m), m.dualResidual / dualTolerance(m),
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
    if (m.primalResidual > settings_.confirmationRange * primalTolerance(m) ||
        m.dualResidual > settings_.confirmationRange * dualTolerance(m))
        return m;
    measureOriginal(model_, it, original_);
    m.primalResidual = original_.measure.primalResidual;
    m.primalExcess = allowance_.empty() ? m.primalResidual : std::min(m.primalExcess, m.primalResidual);
    m.dualResidual = original_.measure.dualResidual;
    return m;
}

Measures Termination::measure(const Iterate& it, const Residuals& res) const {
    Measures m = computeMeasures(model_, it, res, allowance_);
    if (settings_.toleranceRel > 0.0) measureScales(res, m);
    return confirmed(m, it);
}

Measures Termination::measure(const Iterate& it) const { return measure(it, computeResiduals(model_, it)); }

void Termination::start() {
    best_ = Iterate();
    hasBest_ = false;
    bestMeasures_ = Measures();  // unknown until an iterate is measured
    bestMeasures_.primalObjective = bestMeasures_.primalResidual = bestMeasures_.dualResidual = bestMeasures_.gap = NAN;
    bestMerit_ = progressMerit_ = progressInfeasibility_ = HUGE_VAL;
    sinceImprovement_ = blockedIterations_ = 0;
}

std::optional<Status> Termination::assess(int iteration, const Iterate& it, const Measures& m,
                                          const std::vector<double>& dx, const RunControl& control,
                                          bool startBlocked) {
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
    } else if (startBlocked && blockedIterations_ < settings_.stallIterations) {
        // Steps of 1e-5 cannot halve anything in a stall test's window: a
        // start that is still blocked is given a second window before it
        // counts (AGG2's start escapes at iteration 26..29).
        ++blockedIterations_;
    } else {
        ++sinceImprovement_;
    }
    if (merit < bestMerit_) {
        bestMerit_ = merit;
        best_ = it;
        bestMeasures_ = m;
        hasBest_ = true;
    }
    if (converged(m)) return m.primalResidual <= primalTolerance(m) ? Status::optimal : Status::optimal_inaccurate;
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
