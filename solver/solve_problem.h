// One solve of a problem (dorvqp::solve, a Solver's solve, the side problems
// of the end game), with the factor object a re-solve keeps.
#pragma once

#include <memory>

#include "dorvqp/problem.h"
#include "dorvqp/result.h"
#include "dorvqp/settings.h"
#include "iterate.h"
#include "kkt_factorization.h"

namespace dorvqp {

// What a Solver carries from one solve to the next: the factor object to take
// over where the KKT pattern is the same (its analysis then serves the
// solve), and the last optimal point, scaled, to start from (none: a fresh
// start). A solve leaves in it the factor object it ended with and its own
// optimal point (or none).
struct ResolveState {
    std::shared_ptr<KktFactorization> factorization;
    Iterate start;
};

// With mayTryElastic a breakdown far from feasible solves the elastic
// problem (not for the side problems themselves). resolve: a Solver's, or
// null for a solve of its own.
Result solveProblem(const Problem& problem, const Settings& settings, bool mayTryElastic, ResolveState* resolve);

}  // namespace dorvqp
