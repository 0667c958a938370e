// A point judged on the user's problem as the termination judges an
// iterate: the normal form's one measure (measurePoint), the gap between
// the primal and the dual objective, the sizes the relative tolerances
// scale by, and the rows whose violation is only their sums' rounding.
#pragma once

#include <vector>

#include "dorvqp/problem.h"
#include "dorvqp/result.h"
#include "dorvqp/settings.h"

namespace dorvqp {

struct OriginalMeasures {
    double objective = 0.0;       // the user's
    double primalResidual = 0.0;  // largest violation, bounds included
    double primalExcess = 0.0;    // beyond the rows' rounding allowances
    double dualResidual = 0.0;
    double signViolation = 0.0;
    double gap = 0.0;             // |primal - dual objective|
    double primalScale = 0.0, dualScale = 0.0;  // for Settings::toleranceRel

    // How many times the worst of residuals, sign and relative gap exceeds
    // its tolerance (the primal one beyond the rounding allowances): at most
    // 1 is optimal or optimal_inaccurate.
    double distance(const Settings& settings) const;
    // optimal, optimal_inaccurate (met but for rows double precision cannot
    // resolve), or none of them (numerical_error).
    Status verdict(const Settings& settings) const;
};

OriginalMeasures measureOnOriginal(const Problem& problem, const Settings& settings, const std::vector<double>& x,
                                   const std::vector<double>& y, const std::vector<double>& z);

}  // namespace dorvqp
