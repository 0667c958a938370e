// The way back from a point of the scaled model to the user's solution:
// every step from the Problem to the model undone in reverse order. The
// row kinds' multipliers become one per row of QpData and the scaling is
// undone (the model's conversions), the forcing rows' multipliers are handed
// back (forcing_multipliers.h), and the bound rows' multipliers are split
// off into z (the normal form's inverse, splitRowMultipliers).
#pragma once

#include <vector>

#include "measures.h"
#include "qp_model.h"

namespace dorvqp {

struct UserSolution {
    std::vector<double> x, y, z;  // n, the problem's m, n
    PointMeasure measure;          // of the point on the normal form
};

// xs, ys, zs: the model's variables, equality and inequality multipliers.
// The hand-back to the forcing rows is exact only on paper: where the
// rounding of large multipliers moved there leaves a dual residual above
// allowedDualResidual, the multipliers as measured are kept.
UserSolution userSolution(const QpModel& model, const std::vector<double>& xs, const std::vector<double>& ys,
                          const std::vector<double>& zs, double allowedDualResidual);

}  // namespace dorvqp
