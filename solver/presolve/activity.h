// The least and greatest value a row can take within its variables' bounds
// (infinite terms counted apart, so that one infinite term can still bound
// the other variables): what forcing and redundant rows and implied bounds
// are read from.
#pragma once

#include <cstdint>

#include "working_problem.h"

namespace dorvqp {

struct Activity {
    long double least = 0.0L, most = 0.0L;  // sums of the finite terms
    int leastInfinite = 0, mostInfinite = 0;  // terms with an infinite bound
    long double lower() const;  // least, or -inf
    long double upper() const;  // most, or +inf
};

Activity rowActivity(const WorkingProblem& problem, std::int64_t i);

// The bounds that row i implies for its variable j (entry a) from the
// others' bounds: ±inf where none.
struct ImpliedBounds {
    long double lower, upper;
};
ImpliedBounds impliedBounds(const WorkingProblem& problem, std::int64_t i, std::int64_t j, double a,
                            const Activity& activity);

// x_j's bounds hold for every point of row i (of the given activity) whose
// other variables are in their bounds.
bool impliedFree(const WorkingProblem& problem, std::int64_t i, std::int64_t j, double a, const Activity& activity);

}  // namespace dorvqp
