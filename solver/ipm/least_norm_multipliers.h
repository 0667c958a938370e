// The least-norm multipliers of a point. Where the dual optimal set is
// unbounded the iterations drift along it to multipliers near 1e8, whose
// rounding alone leaves a dual residual of 1e-8 on the original problem,
// while multipliers of 1e4 or 1e5 meet the same equations. Those are the
// solution of a QP of their own, strictly convex and with simple bounds:
//     min ½|w_S|²   s.t.   A_S'w_S = -(P x + q) - A_N'w_N,   signs of w_S kept,
// over the equality rows and active sides S (the other rows N keep theirs),
// and this solver solves it.
#pragma once

#include "dorvqp/settings.h"
#include "iterate.h"
#include "qp_model.h"

namespace dorvqp {

// True when the rounding of P x + q + A'w, summed in double on the original
// problem, can reach the tolerance's order through the size of the
// multipliers alone: then smaller ones are worth a solve.
bool multipliersNearRoundingFloor(const QpModel& model, const Iterate& it, double tolerance);

// Fills `out` from `it` (x and s kept) with the least-norm multipliers of
// its equality rows and active sides; `secondsLeft` bounds the inner solve
// (0: no limit). With `driftedOnly`, only the rows whose multipliers are
// large enough for their rounding to count move, with the active bounds of
// their columns (false when those are not much fewer than all). False when
// the inner solve does not meet the tolerance.
bool leastNormMultipliers(const QpModel& model, const Settings& settings, double secondsLeft, bool driftedOnly,
                          const Iterate& it, Iterate& out);

}  // namespace dorvqp
