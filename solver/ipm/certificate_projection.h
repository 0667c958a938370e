// The nearest Farkas certificate to approximate multipliers y0: the QP in y
//     min ½ |y - y0/|y0|∞|²   s.t.   (A'y)_j in the sign its bounds allow
//                                    y_i in the sign its sides allow
//                                    support(y) <= ½ support(y0),
// with the sign of a ranged row's y_i and of a boxed variable's z_j fixed at
// y0's, so that the support is linear. Its solution with z = -A'y (see
// farkasBoundMultipliers) is a certificate as accurate as the QP's rows are
// met. An elastic problem whose optimal x is huge (a nearly singular A, the
// rows met only far out) stalls with its multipliers still 1e-4..1e-6 away
// from dual feasibility, and the certificates of such a problem may fill a
// cone only 1e-9 thick: no iterate of that LP lands inside it. Here the
// multipliers are the primal variables of a strongly convex QP, and meeting
// its rows to rounding is what its interior-point solve does best.
#pragma once

#include <vector>

#include "dorvqp/problem.h"

namespace dorvqp {

// y0: m row multipliers in the check's signs (y_i > 0 pushes u_i), whose
// support with farkasBoundMultipliers(problem, y0) is negative.
Problem certificateProjection(const Problem& problem, const std::vector<double>& y0);

}  // namespace dorvqp
