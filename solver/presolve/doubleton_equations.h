// An equality a_j x_j + a_k x_k = b defines x_j by x_k: x_j leaves (its
// other entries move into column k, its bounds become bounds of x_k, its
// cost goes onto x_k) and the row with it. x_j needs a linear cost; of two
// such the one with the larger entry goes, so that no entry grows.
#pragma once

#include <cstdint>
#include <vector>

#include "reducer.h"

namespace dorvqp {

// The row's multiplier closes x_j's dual equation; where x_k's active bound
// is one that x_j's bound became, its multiplier moves to x_j's bound.
struct DoubletonRecord {
    std::int64_t i, j, k;
    double aj, ak;
    long double b, costJ;
    std::vector<IndexValue> columnJ;  // x_j's entries in other rows
    bool lowerFromJ, upperFromJ;      // x_k's bounds that came from x_j's
};
using DoubletonUndo = RecordedUndo<DoubletonRecord>;
template <>
void DoubletonUndo::undo(PostsolvePoint& point) const;

bool doubletonEquations(Reducer& reducer);

}  // namespace dorvqp
