// The solver: a primal-dual interior-point method (Mehrotra's predictor-
// corrector with Gondzio's correctors) on the scaled problem, with the
// statuses decided on the original one.
#pragma once

#include "dorvqp/problem.h"
#include "dorvqp/result.h"
#include "dorvqp/settings.h"

namespace dorvqp {

// Throws BadInput when the settings or the problem are not valid (see the
// validate functions). Every other outcome, a failure of the numerics
// included, is a status of the result. Solves on different threads run at
// the same time, each with the result it has alone (bit for bit); the log
// and the interrupt are called on the solving thread. A child forked while
// other threads solve can solve.
DORVQP_API Result solve(const Problem& problem, const Settings& settings = Settings());

}  // namespace dorvqp
