// What a solve gives back. Multipliers follow one sign convention:
//
//     P x + q + Aᵀy + z = 0
//
// y_i > 0 only where row i sits at its upper side (a_iᵀx = u_i), y_i < 0 only
// at its lower side; z_j likewise for the bounds lb_j ≤ x_j ≤ ub_j. An
// equality row's (or fixed variable's) multiplier may take either sign.
#pragma once

#include <cmath>
#include <vector>

#include "dorvqp/export.h"

namespace dorvqp {

enum class Status {
    optimal,            // both residuals and the relative gap within the tolerances
    // Every tolerance met except on rows that double precision cannot
    // resolve to it: one rounding unit of the row's terms is above the
    // tolerance, and the row's violation (and its share of the gap) is
    // within the rounding of its sum. As good a point as the arithmetic allows.
    optimal_inaccurate,
    primal_infeasible,  // certificateY, certificateZ prove that no x meets the constraints
    dual_infeasible,    // direction proves the objective unbounded below (or the problem infeasible)
    max_iterations,
    time_limit,
    interrupted,        // Settings::interrupt asked to stop
    numerical_error,    // the iteration broke down or stalled
};

// "optimal", "primal_infeasible", ... as the command line prints them.
DORVQP_API const char* statusName(Status status);

struct Result {
    Status status = Status::numerical_error;
    // Of the returned point, on the original problem: the objective
    // ½ xᵀPx + qᵀx + r, the largest violation of the constraints, the largest
    // entry of P x + q + Aᵀy + z, and |primal - dual objective|. NaN is
    // unknown: all four when the solve ended before its first iterate, the
    // objective and the gap for primal_infeasible and dual_infeasible (no
    // feasible point, or none of least objective, to have them of).
    double objective = NAN;
    double primalResidual = NAN;
    double dualResidual = NAN;
    double gap = NAN;
    int iterations = 0;
    double seconds = 0.0;

    // The solution, or the best iterate when the status is not optimal (empty
    // when the solve failed before its first iterate).
    std::vector<double> x;  // n
    std::vector<double> y;  // m, one per row of A
    std::vector<double> z;  // n, one per variable bound (0 for a free variable)

    // primal_infeasible: a Farkas certificate, Aᵀy + z ≈ 0 with a negative
    // support Σ u_i y_i⁺ + l_i y_i⁻ + ub_j z_j⁺ + lb_j z_j⁻ (y⁺ = max(y, 0),
    // y⁻ = min(y, 0)); checkPrimalInfeasibility repeats the check.
    std::vector<double> certificateY;  // m
    std::vector<double> certificateZ;  // n
    // dual_infeasible: a direction d with P d ≈ 0, qᵀd < 0 and A d, d inside
    // the recession cone of the constraints; checkDualInfeasibility repeats it.
    std::vector<double> direction;  // n
};

}  // namespace dorvqp
