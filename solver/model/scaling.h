// Ruiz equilibration of the KKT data [P A'; A 0] and cost scaling.
// The scaled problem has x = D*xs, rows E*A*D, bounds E*l, E*u, cost c*(D*P*D, D*q).
#pragma once

#include <vector>

#include "qp_data.h"

namespace dorvqp {

struct Scaling {
    std::vector<double> D;  // per variable
    std::vector<double> E;  // per row of A
    double c = 1.0;         // cost
};

// Every factor 1: the problem as it is.
Scaling noScaling(const QpData& problem);

// Computes the scaling (iterations of Ruiz's row/column infinity-norm balancing).
// Factors stay within [minFactor, maxFactor], so that near-empty rows or
// columns do not blow up the data.
Scaling equilibrate(const QpData& problem, int iterations, double minFactor, double maxFactor);

}  // namespace dorvqp
