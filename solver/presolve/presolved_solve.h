// The solve with a presolve in front: the reduced problem goes to the usual
// pipeline and its answer comes back through the postsolve, judged on the
// user's problem. Where that judgement does not confirm the status, the
// user's problem is solved without presolve.
#pragma once

#include <functional>

#include "dorvqp/problem.h"
#include "dorvqp/result.h"
#include "dorvqp/settings.h"

namespace dorvqp {

using ProblemSolver = std::function<Result(const Problem&, const Settings&)>;

Result solveWithPresolve(const Problem& problem, const Settings& settings, const ProblemSolver& solveProblem);

}  // namespace dorvqp
