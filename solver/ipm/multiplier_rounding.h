// The last bits of the multipliers. Where terms a_ij w_i of 1e7 meet in a
// column, the dual residual that the reported doubles leave is set by their
// rounding: coefficients of 4e3 on multipliers of 3e3 put one ulp of w_i at
// 1.8e-9 of the column's sum, and several such terms leave it at about 1e-9
// whatever the arithmetic before. Stepping single multipliers by ulps, each
// step kept only where it lowers the largest residual of the columns it
// touches, picks among the nearby representable multipliers one that leaves
// less.
#pragma once

#include "iterate.h"
#include "qp_model.h"

namespace dorvqp {

// Steps its multipliers (the scaled y and z; the scaling is by powers of two,
// so an ulp there is an ulp of the reported value) while the largest dual
// residual on the original problem is above target. Bound multipliers keep
// their sign and zeros stay zeros. True when the largest residual fell.
bool roundMultipliers(const QpModel& model, double target, Iterate& it);

}  // namespace dorvqp
