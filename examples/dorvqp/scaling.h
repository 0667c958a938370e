// Ruiz equilibration of the KKT data [P A'; A 0] and cost scaling.
// The scaled problem has x = D*xs, rows E*A*D, bounds E*l, E*u, cost c*(D*P*D, D*q).
#pragma once

#include <vector>

#include "problem.h"

namespace dorvqp {

struct Scaling {
    std::vector<double> D;  // per variable
    std::vector<double> E;  // per row of A
    double c = 1.0;         // cost
};

// Computes the scaling (iterations of Ruiz's row/column infinity-norm balancing).
Scaling equilibrate(const Problem& problem, int iterations);

// The problem with the scaling applied (infinite bounds stay infinite).
Problem applyScaling(const Problem& problem, const Scaling& scaling);

}  // namespace dorvqp
