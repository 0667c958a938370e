// The presolve: the user's problem reduced by rounds of reductions until
// none applies, with the postsolve that maps the reduced problem's vectors
// back. A pure function of the problem: nothing is kept between calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dorvqp/problem.h"
#include "postsolve.h"
#include "reducer.h"
#include "run_control.h"

namespace dorvqp {

struct Presolved {
    Problem reduced;
    // The user's row and column of each of the reduced problem's.
    std::vector<std::int64_t> rowOrigin, colOrigin;
    PostsolveStack stack;
    PresolveCounts counts;
    // Instead of a reduced problem: a certificate of infeasibility or a
    // direction of unbounded descent, on the user's problem (to be checked).
    std::optional<PostsolvePoint> proof;
    std::int64_t nonzerosBefore = 0;
    int rounds = 0;  // of the passes
    double seconds = 0.0;

    Presolved(std::int64_t n, std::int64_t m) : stack(n, m) {}
    // "empty rows 3, singleton rows 50, ...", the reductions that applied.
    std::string summary() const;
};

// Throws BadInput for a problem that validate refuses. Stops early (with a
// valid reduced problem) when the control says stop.
Presolved presolve(const Problem& problem, const RunControl& control);

}  // namespace dorvqp
