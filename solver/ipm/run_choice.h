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

}  // namespace dorvqp
