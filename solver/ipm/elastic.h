// The elastic feasibility problem: every finite side of a row of A may be
// missed by a nonnegative violation that the objective sums,
//     min sum(p + n)   s.t.   l <= A x + p - n <= u,   lb <= x <= ub,
// and nothing else of the problem is kept. It is always feasible (the bounds
// of x are consistent once validated), its multipliers are bounded by 1, and
// when its optimum is positive they are a Farkas certificate of the original
// problem: stationarity in x is A'y + z = 0, and strong duality makes the
// support minus the optimum. Infeasible problems leave an infeasible-start
// method short steps that never grow the multipliers into a certificate; this
// problem has none of that.
#pragma once

#include <vector>

#include "dorvqp/problem.h"

namespace dorvqp {

Problem elasticProblem(const Problem& problem);

// The bound multipliers that make A'y + z vanish wherever the bounds of x
// allow their sign (z_j > 0 needs a finite ub_j, z_j < 0 a finite lb_j), 0
// elsewhere: the best z a Farkas certificate with these y can have.
std::vector<double> farkasBoundMultipliers(const Problem& problem, const std::vector<double>& y);

}  // namespace dorvqp
