// One solve of a dorvqp::Problem by Ipopt: MUMPS, the exact Hessian,
// bounds not relaxed, tolerance 1e-9, at most timeLimit seconds of CPU.
#pragma once

#include "dorvqp/problem.h"
#include "dorvqp/result.h"

namespace peers {

// The status mapped to dorvqp's, x, y, z in dorvqp's sign convention, the
// objective and residuals measured by dorvqp's own check on the problem
// (NaN, and empty vectors, when Ipopt stopped before a first point), no gap
// (NaN: Ipopt measures none), Ipopt's iteration count and the wall seconds.
dorvqp::Result solveWithIpopt(const dorvqp::Problem& problem, double timeLimit);

}  // namespace peers
