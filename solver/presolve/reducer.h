// What every reduction works with: the problem being reduced, the stack its
// undo goes on, the counts the log reports, and a proof of infeasibility or
// unboundedness when a reduction finds one instead. Also the tolerances the
// reductions share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "postsolve.h"
#include "working_problem.h"

namespace dorvqp {

struct PresolveCounts {
    std::int64_t emptyRows = 0, singletonRows = 0, redundantRows = 0, redundantSides = 0, forcingRows = 0,
                 duplicateRows = 0, doubletonEquations = 0, impliedRedundantRows = 0,
                 impliedRedundantSides = 0;
    std::int64_t fixedColumns = 0, emptyColumns = 0, freeColumnSingletons = 0, impliedFreeColumnSingletons = 0,
                 dominatedColumns = 0, duplicateColumns = 0, impliedFreeSubstitutions = 0;
    std::int64_t total() const {
        return emptyRows + singletonRows + redundantRows + redundantSides + forcingRows + duplicateRows +
               doubletonEquations + impliedRedundantRows + impliedRedundantSides + fixedColumns + emptyColumns +
               freeColumnSingletons + impliedFreeColumnSingletons + dominatedColumns + duplicateColumns +
               impliedFreeSubstitutions;
    }
};

// A certificate (y, z) or a direction (x) of the problem after `records`
// reductions, numbered as the user's problem.
struct Finding {
    PostsolvePoint point;
    std::size_t records = 0;
};

struct Reducer {
    WorkingProblem& problem;
    PostsolveStack& stack;
    PresolveCounts& counts;
    std::optional<Finding> finding;

    // An empty certificate or direction of the problem as it is now.
    Finding& find(Vectors kind);
};

// Two values that are the same up to rounding: the difference a row or a
// bound may be missed by when a reduction treats them as equal, well below
// the solver's absolute tolerance whatever their size.
inline bool tie(long double a, long double b) {
    return std::fabs(a - b) <= std::min(1e-10L, 1e-12L * std::max({1.0L, std::fabs(a), std::fabs(b)}));
}
// a above b by a margin that no rounding explains: a proof is tried.
inline bool clearlyAbove(long double a, long double b) {
    return a - b > 1e-6L * std::max({1.0L, std::fabs(a), std::fabs(b)});
}
// Reductions that would put such data into the reduced problem are skipped:
// an interior-point method suffers from badly scaled rows more than it gains
// from one row less.
constexpr double kMaxRatio = 1e8;   // between coefficients combined
constexpr double kMaxBound = 1e10;  // a bound a reduction derives
inline bool moderateRatio(double ratio) {
    return std::fabs(ratio) <= kMaxRatio && std::fabs(ratio) >= 1.0 / kMaxRatio;
}

}  // namespace dorvqp
