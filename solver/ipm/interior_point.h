// The interior-point method on one problem: the scaled model, the Newton
// system on its KKT pattern (one symbolic analysis for every run), and runs
// from the starting point that read as a list of named steps.
#pragma once

#include <memory>
#include <vector>

#include "dorvqp/result.h"
#include "dorvqp/settings.h"
#include "end_game.h"
#include "iterate.h"
#include "newton.h"
#include "qp_data.h"
#include "qp_model.h"
#include "run_control.h"
#include "split_columns.h"
#include "step.h"
#include "termination.h"

namespace dorvqp {

// What differs between the first run and one that repeats a breakdown.
struct Variant {
    bool acceptNullPivots;  // factorisations with null pivots (dependent rows) count
    double residualShare;   // the centring target's floor, as a share of the largest residual
    bool lowPivotThreshold; // factorisations may lower the pivot threshold (Settings::lowPivotThreshold)
    bool separateSteps;     // the dual step may go further than the primal one (Settings::separateStepLengths)
};

struct RunOutcome {
    Status status = Status::numerical_error;
    int iterations = 0;
    bool hasIterate = false;  // false when the run failed before its first iterate
    Iterate iterate;   // scaled; the best one unless optimal
    Measures measures;
    std::vector<double> direction;  // scaled; the ray of a dual_infeasible end
};

class InteriorPoint {
public:
    // original must outlive the solver. kept: the factor object of an
    // earlier solve of a problem with the same pattern, whose analysis then
    // serves this one (KktSystem).
    InteriorPoint(const QpData& original, Scaling scaling, const Settings& settings, const RunControl& control,
                  std::shared_ptr<KktFactorization> kept = nullptr);

    // From `warm` (a scaled point of the same sizes, its slacks h - G x and
    // multipliers raised to at least warmShift) where there is one;
    // otherwise from the usual starting point.
    RunOutcome run(const Variant& variant, const Iterate* warm = nullptr, double warmShift = 0.0);
    // Factors the KKT matrix of the starting point (unit weights); the first
    // such factorisation is where the factor object chooses its ordering
    // and analyses. False when it fails.
    bool factorStart();

    const QpModel& model() const { return model_; }
    const Termination& termination() const { return termination_; }
    std::shared_ptr<KktFactorization> factorization() { return newton_.kkt().factorization(); }

private:
    bool startingPoint();
    // Mehrotra's start, for LPs (P empty); after factorStart.
    bool linearStart();
    // False, leaving the iterate, when warm's sizes are not the model's.
    bool warmPoint(const Iterate& warm, double shift);

    const RunControl& control_;
    QpModel model_;
    NewtonSystem newton_;
    Termination termination_;
    EndGame endGame_;
    PredictorCorrector step_;
    SplitColumns splitColumns_;
    Iterate it_;
    Residuals res_;
};

}  // namespace dorvqp
