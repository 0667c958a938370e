// A column with one entry, a linear cost and no bounds that can hold (free,
// or implied free: the row and the other variables' bounds keep it inside
// its own) is the row's slack: the row and the column leave together, the
// cost moving onto the row's other variables. The row's multiplier is then
// known, -q_j / a_ij; an inequality row sits at the side the cost pushes it
// to (with no cost, anywhere).
#pragma once

#include <cstdint>
#include <vector>

#include "reducer.h"

namespace dorvqp {

class ColumnSingletonUndo : public Reduction {
public:
    ColumnSingletonUndo(std::int64_t i, std::int64_t j, double a, long double cost, std::vector<IndexValue> others,
                        long double lo, long double hi)
        : i_(i), j_(j), a_(a), cost_(cost), others_(std::move(others)), lo_(lo), hi_(hi) {}
    void undo(PostsolvePoint& point) const override;

private:
    std::int64_t i_, j_;
    double a_;
    long double cost_;
    std::vector<IndexValue> others_;  // the row's other entries
    long double lo_, hi_;             // where the row may sit: one side, or both with no cost
};

bool columnSingletons(Reducer& reducer);

}  // namespace dorvqp
