// A correction of the multipliers with the point fixed. Near the end of a
// degenerate problem the multipliers are large, and the dual residual of the
// original problem differs from the one the iterations see by the rounding of
// the scaled data and of the double sums: the Newton steps cannot see it, let
// alone cancel it. Here the residual is that of the original problem, summed
// in long double, and the Newton system (same factorisation pattern) gives
// the multiplier step that cancels it; the point itself does not move.
#pragma once

#include <vector>

#include "dorvqp/settings.h"
#include "iterate.h"
#include "kkt_system.h"
#include "newton.h"
#include "qp_model.h"

namespace dorvqp {

// Fills `refined` from `it` with corrected multipliers (x and s kept, z kept
// nonnegative); `dualResidual` is P x + q + A'w of the original problem
// (OriginalPoint's measure). False when the factorisation fails.
bool refineMultipliers(const QpModel& model, NewtonSystem& newton, const std::vector<long double>& dualResidual,
                       const Iterate& it, Iterate& refined);

// Fills `absorbed` from `it` with the point moved, multipliers kept, by the
// least-norm dx with P dx = -dualResidual on the variables without an active
// bound, in the least-squares sense (conjugate gradients on the normal
// equations from zero, P restricted to them: it may be singular). Multipliers
// of 1e7 cannot move by less than their spacing of 1e-9, but x of order 1 can:
// what is left of the dual residual after refineMultipliers is that spacing,
// and P absorbs it with a dx of 1e-12 that the rows hardly see. False when
// no step reduces the residual.
bool absorbDualResidual(const QpModel& model, const std::vector<long double>& dualResidual, const Iterate& it,
                        Iterate& absorbed);

// Fills `shrunk` from `it` with multipliers moved, A'w unchanged, toward the
// least-norm ones of the equality rows and active sides, as far as their
// signs allow (a few rounds; sides that reach zero leave at zero). The dual
// optimal set of a degenerate problem is unbounded and the iterations drift
// to multipliers near 1e8, whose rounding alone leaves a dual residual of
// 1e-8; what is left after the shrink is small enough for refineMultipliers
// to correct. False when the factorisation fails.
bool shrinkMultipliers(const QpModel& model, KktSystem& kkt, const Settings& settings, const Iterate& it, Iterate& shrunk);

}  // namespace dorvqp
