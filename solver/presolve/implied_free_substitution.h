// An equality row of few entries a_j x_j + sum a_k x_k = b whose other
// variables' bounds keep x_j inside its own (x_j implied free) defines x_j:
// x_j is substituted out of its other rows and leaves with the row, its cost
// going onto the x_k, where what the substitution adds to A is no more than
// it takes.
// The doubleton equations are the case of two entries with bounds carried.
// LPs only.
#pragma once

#include <cstdint>
#include <vector>

#include "reducer.h"

namespace dorvqp {

// x_j's bound multiplier is zero (its bounds do not bind); the row's
// multiplier closes x_j's dual equation.
struct ImpliedFreeSubstitutionRecord {
    std::int64_t i, j;
    double aj;
    long double b, costJ;
    std::vector<IndexValue> rowI;     // the row's other entries
    std::vector<IndexValue> columnJ;  // x_j's entries in other rows
};
using ImpliedFreeSubstitutionUndo = RecordedUndo<ImpliedFreeSubstitutionRecord>;
template <>
void ImpliedFreeSubstitutionUndo::undo(PostsolvePoint& point) const;

bool impliedFreeSubstitutions(Reducer& reducer);

}  // namespace dorvqp
