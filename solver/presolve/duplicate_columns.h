// Two columns with linear costs, one a multiple of the other in A and in the
// cost (a_k = lambda a_j, q_k = lambda q_j), act only through
// x_j + lambda x_k: they become one column of that value, whose bounds are
// the sums of theirs.
#pragma once

#include <cstdint>

#include "reducer.h"

namespace dorvqp {

// The sum is split within the two columns' bounds; both bound multipliers
// are the merged column's in their own scale.
struct DuplicateColumnRecord {
    std::int64_t j, k;
    double ratio;
    double lbj, ubj, lbk, ubk;
};
using DuplicateColumnUndo = RecordedUndo<DuplicateColumnRecord>;
template <>
void DuplicateColumnUndo::undo(PostsolvePoint& point) const;

bool duplicateColumns(Reducer& reducer);

}  // namespace dorvqp
