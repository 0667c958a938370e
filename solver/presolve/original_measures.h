// A point judged on the user's problem as the solver's termination judges
// its iterates: residuals (measureSolution) and the gap between the primal
// and the dual objective.
#pragma once

#include <vector>

#include "dorvqp/check.h"
#include "dorvqp/settings.h"

namespace dorvqp {

struct OriginalMeasures {
    SolutionMeasures solution;
    double gap = 0.0;  // |primal - dual objective|
    // How many times the worst of residuals, sign and relative gap exceeds
    // its tolerance: at most 1 is optimal.
    double distance(const Settings& settings) const;
};

OriginalMeasures measureOnOriginal(const Problem& problem, const std::vector<double>& x, const std::vector<double>& y,
                                   const std::vector<double>& z);

}  // namespace dorvqp
