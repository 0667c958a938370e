// One solve of a problem (dorvqp::solve, a Solver's solve, the side problems
// of the end game), with the factor object a re-solve keeps.
#pragma once

#include <memory>

#include "dorvqp/problem.h"
#include "dorvqp/result.h"
#include "dorvqp/settings.h"
#include "kkt_factorization.h"

namespace dorvqp {

// With mayTryElastic a breakdown far from feasible solves the elastic
// problem (not for the side problems themselves). kept, when given: the
// factor object to take over where the KKT pattern is the same (a
// re-solve's; its analysis then serves this solve), and on return the one
// this solve ended with.
Result solveProblem(const Problem& problem, const Settings& settings, bool mayTryElastic,
                    std::shared_ptr<KktFactorization>* kept);

}  // namespace dorvqp
