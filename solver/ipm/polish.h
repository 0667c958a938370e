// Final polish: guesses the active constraints from an interior-point iterate
// and solves the equality-constrained QP they define, on the same KKT pattern
// (the KKT system's polish mode), starting from the iterate itself. The
// result is accepted only if it passes the termination test: it turns
// 1e-6-accurate iterates into ones whose residuals sit at rounding level.
#pragma once

#include "dorvqp/settings.h"
#include "iterate.h"
#include "kkt_system.h"
#include "qp_model.h"

namespace dorvqp {

// Fills `polished` from `it`; false when the factorisation fails or a few
// rounds of releasing wrong-signed sides and adding violated ones do not
// settle the guess. settings.tolerance is the absolute primal residual to meet.
// target: how far its solves refine.
bool polish(const QpModel& model, KktSystem& kkt, const Settings& settings, const Iterate& it, Iterate& polished,
            const RefinementTarget& target = {});

// The iterate with the multiplier of each variable's active bound set so
// that the dual residual on that variable vanishes (where that keeps it
// positive): what an iterate at the rounding floor of the dual residual
// still owes is mostly the error of those multipliers' steps.
void settleBoundMultipliers(const QpModel& model, const Iterate& it, Iterate& settled);

}  // namespace dorvqp
