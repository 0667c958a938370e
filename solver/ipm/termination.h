// When a run ends and with what: convergence (confirmed on the original
// problem near the tolerance), infeasibility certificates, the limits, a
// stall or a breakdown; and the best iterate so far, which is what a run that
// does not converge reports.
#pragma once

#include <optional>
#include <vector>

#include "dorvqp/result.h"
#include "dorvqp/settings.h"
#include "iterate.h"
#include "qp_model.h"
#include "run_control.h"

namespace dorvqp {

class Termination {
public:
    Termination(const QpModel& model, const Settings& settings);

    // The measures of an iterate (with its residuals when they are at hand),
    // confirmed on the original problem near the tolerance.
    Measures measure(const Iterate& it, const Residuals& res) const;
    Measures measure(const Iterate& it) const;

    // The residuals beyond the rounding allowances and the gap met: optimal
    // where the primal residual itself is met, else optimal_inaccurate.
    bool converged(const Measures& m) const;
    bool residualsMet(const Measures& m) const;
    bool primalMet(const Measures& m) const;
    // All but the dual residual met: the point is optimal as far as can be
    // told, only its multipliers are off.
    bool onlyDualLeft(const Measures& m) const;
    // Close enough for the active set to be evident.
    bool nearlyConverged(const Measures& m) const;

    // Forgets the progress and the best iterate of an earlier run.
    void start();
    // Records iteration `iteration` (its measures m, the last direction dx)
    // and returns the status to end the run with, if any. startBlocked: no
    // step of the run so far has gone a visible share of the way.
    std::optional<Status> assess(int iteration, const Iterate& it, const Measures& m, const std::vector<double>& dx,
                                 const RunControl& control, bool startBlocked = false);

    // How many times too large the worst of the three termination measures is.
    double distance(const Measures& m) const;

    // The best iterate so far; none while every iterate had a NaN or an
    // infinite measure (a start that breaks down).
    bool hasBest() const { return hasBest_; }
    const Iterate& best() const { return best_; }
    // Iterations since the last progress.
    int stalledIterations() const { return sinceImprovement_; }
    const Measures& bestMeasures() const { return bestMeasures_; }

private:
    double relativeGap(const Measures& m) const;
    // The residuals' tolerances at m: absolute, plus the relative share of
    // its sizes.
    double primalTolerance(const Measures& m) const;
    double dualTolerance(const Measures& m) const;
    void measureScales(const Residuals& res, Measures& m) const;
    Measures confirmed(Measures m, const Iterate& it) const;

    const QpModel& model_;
    const Settings& settings_;
    Iterate best_;
    bool hasBest_ = false;
    Measures bestMeasures_;
    double bestMerit_ = 0.0, progressMerit_ = 0.0, progressInfeasibility_ = 0.0;
    int sinceImprovement_ = 0, blockedIterations_ = 0;
    Residuals certificateWork_;
    mutable OriginalPoint original_;  // the confirmation's workspace
    // Rows too large for the tolerance are judged beyond their rounding
    // (roundingAllowances); empty for most problems.
    std::vector<double> allowance_;
    double sideSize_ = 0.0, costSize_ = 0.0;  // largest finite |l|, |u| and largest |q|, of the original problem
};

}  // namespace dorvqp
