// x_j = beta - sum t_k x_k put into x_j's other rows and its cost: what the
// doubleton equations and the implied free substitutions share.
#pragma once

#include <cstdint>
#include <vector>

#include "working_problem.h"

namespace dorvqp {

struct SubstitutionTerm {
    std::int64_t k;
    long double t;
};

// Each row r of columnJ (x_j's entries but the defining row's) shifts its
// sides by a_rj beta and gains -a_rj t_k on column k; the x_k take
// -cost t_k and the constant cost beta. entryOfRow is -1 for every row,
// before and after (a scratch of the problem's row count).
void substitute(WorkingProblem& p, const std::vector<IndexValue>& columnJ, long double beta,
                const std::vector<SubstitutionTerm>& terms, long double cost, std::vector<std::int64_t>& entryOfRow);

}  // namespace dorvqp
