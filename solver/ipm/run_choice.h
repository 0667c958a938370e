// Which of a first run and its repeat a solve reports.
#pragma once

#include <functional>

#include "interior_point.h"

namespace dorvqp {

// The repeat run's outcome when it ended with a verdict (optimal,
// optimal_inaccurate, an infeasibility). Otherwise, broken down or stopped
// by a limit, the better point of the two by the termination's distance
// (smaller is better; a run without an iterate has none), under the repeat
// run's status: a limit's status stands with the first run's point when
// that one is better, as a second breakdown does.
RunOutcome& keptRun(RunOutcome& first, RunOutcome& second, const std::function<double(const Measures&)>& distance);

// A first run's optimum that the check of its returned vectors refused (a
// multiplier pushing a side that is not there) is no optimum: it competes
// with the repeat run at the dual residual the check found, not at the
// iterations' own measure of it. Otherwise a repeat run that ends near the
// tolerance loses to a refused point with a residual of 1e7.
void chargeRefusedOptimum(RunOutcome& first, Status reported, double checkedDualResidual);

}  // namespace dorvqp
