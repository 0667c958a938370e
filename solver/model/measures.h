// Measures on the normal form's own data, summed in long double: of a point
// (the one measure behind both the termination test near the tolerance and
// the reported residuals), of a Farkas certificate and of a ray. Near the end
// the multipliers of a degenerate problem are large, and a residual summed
// in double carries the rounding of its largest terms (several times 1e-16
// of them); in the scaled problem it also carries the rounding of the
// scaled data.
#pragma once

#include <vector>

#include "dorvqp/check.h"
#include "qp_data.h"

namespace dorvqp {

struct PointMeasure {
    double objective = 0.0;       // ½ x'Px + q'x + r of the normal form
    double primalResidual = 0.0;  // largest violation of l <= A x <= u, bound rows included
    double dualResidual = 0.0;    // largest entry of P x + q + A'w (+ the free variables' z)
    double signViolation = 0.0;   // as SolutionMeasures::signViolation
    std::vector<long double> dual;  // P x + q + A'w (+ z) itself
    // Workspace, reused by the next measure into the same object.
    std::vector<long double> px, ax;
};

// x: n entries; w: one multiplier per row of the data, bound rows included;
// freeZ: empty, or n entries of which those of the variables without a
// bound row enter the dual residual (a user's z of a free variable). Into
// m, reusing its storage.
void measurePoint(const QpData& data, const std::vector<double>& x, const std::vector<double>& w,
                  const std::vector<double>& freeZ, PointMeasure& m);

// The row multipliers of the data (bound rows included) from a user's y
// and z (z may be empty: no bound multipliers).
std::vector<double> rowMultipliers(const QpData& data, const std::vector<double>& y, const std::vector<double>& z);

// As checkPrimalInfeasibility and checkDualInfeasibility, on the data of a
// problem whose vectors have the problem's sizes.
FarkasMeasures measureFarkas(const QpData& data, const std::vector<double>& y, const std::vector<double>& z);
RayMeasures measureRay(const QpData& data, const std::vector<double>& direction);

}  // namespace dorvqp
