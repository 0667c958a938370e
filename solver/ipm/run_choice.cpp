#include "run_choice.h"

#include <algorithm>
#include <cmath>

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

void chargeRefusedOptimum(RunOutcome& first, Status reported, double checkedDualResidual) {
    const bool optimum = first.status == Status::optimal || first.status == Status::optimal_inaccurate;
    if (!optimum || reported != Status::numerical_error) return;
    // An unknown residual is no better than any: a NaN would win keptRun.
    const double charged = std::isnan(checkedDualResidual) ? INFINITY : checkedDualResidual;
    first.measures.dualResidual = std::max(first.measures.dualResidual, charged);
}

}  // namespace dorvqp
