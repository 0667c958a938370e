// One predictor-corrector step of the interior-point method: Mehrotra's
// predictor and corrector on one factorisation of the Newton system, then
// Gondzio's centrality correctors while they lengthen the step.
#pragma once

#include <vector>

#include "dorvqp/settings.h"
#include "iterate.h"
#include "newton.h"
#include "qp_model.h"
#include "run_control.h"

namespace dorvqp {

class PredictorCorrector {
public:
    PredictorCorrector(const QpModel& model, NewtonSystem& newton, const Settings& settings,
                       const RunControl& control);

    // Moves `it` along the corrected direction; returns the step length, or
    // a negative value when the factorisation fails or the solve must stop
    // (asked between the step's solves: on large problems they take longer
    // than the factorisation). residualShare: the
    // centring target stays at least this share of the largest residual
    // unless residualsMet (then only the gap is left to close). With
    // separateSteps the dual variables (y, z) may go further toward their
    // boundary than the primal ones (x, s), when the primal step is at least
    // 0.5 and the dual residual grows at most twofold, and on an LP the
    // primal ones further than the dual ones when the dual step is at least
    // 0.5; the shorter step is returned. With inexact the solves stop refining once their residual
    // is small against the iterate's residuals and mu (far from the end);
    // otherwise they refine as far as rounding allows.
    double take(const Residuals& res, double mu, bool residualsMet, double residualShare, bool separateSteps,
                bool inexact, Iterate& it);
    // The primal part of the last direction (a candidate ray of unboundedness).
    const std::vector<double>& dx() const { return dx_; }

private:
    // Returns the step length of the corrected direction (held in dx_ ...);
    // residualLeft: the KKT residual of the corrector's solve.
    double centralityCorrections(const Iterate& it, double target, double alpha, double residualLeft);

    const QpModel& model_;
    NewtonSystem& newton_;
    const Settings& settings_;
    const RunControl& control_;
    std::vector<double> dx_, dy_, dz_, ds_;
    // Workspace, sized once: right-hand sides and the correctors' trial step.
    std::vector<double> bx_, by_, rg_, bz_, rc_, cb_, zeroX_, zeroY_, target_, cx_, cy_, cz_, cs_, tx_, ty_, tz_, ts_;
};

}  // namespace dorvqp
