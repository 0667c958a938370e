#include "run_choice.h"

namespace dorvqp {

RunOutcome& keptRun(RunOutcome& first, RunOutcome& second, const std::function<double(const Measures&)>& distance) {
    const bool verdict = second.status == Status::optimal || second.status == Status::optimal_inaccurate ||
                         second.status == Status::primal_infeasible || second.status == Status::dual_infeasible;
    if (verdict) return second;
    const bool firstBetter = first.hasIterate && (!second.hasIterate ||
                                                  !(distance(second.measures) <= distance(first.measures)));
    if (!firstBetter) return second;
    first.status = second.status;
    return first;
}

}  // namespace dorvqp
