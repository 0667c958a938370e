// Columns whose value is known: fixed by their bounds, or empty (no entry in
// A) with a cost that is linear or only their own square, which their bounds
// then minimise alone.
#pragma once

#include <cstdint>
#include <vector>

#include "reducer.h"

namespace dorvqp {

// Which sign the multiplier of a fixed column's bound may take: either (its
// bounds were equal, or a forcing row's undo settles it), that of the bound
// it sits at, or none (a minimiser inside its bounds).
enum class FixedSign { either, lower, upper, none };

// x_j = value; z_j closes column j's dual equation as it stood when it was
// fixed (its entries, cost and P column then), zero where rounding would
// give it the wrong sign.
class FixedColumnUndo : public Reduction {
public:
    FixedColumnUndo(const WorkingProblem& problem, std::int64_t j, double value, FixedSign sign);
    void undo(PostsolvePoint& point) const override;

private:
    std::int64_t j_;
    double value_;
    FixedSign sign_;
    long double cost_;
    std::vector<IndexValue> column_;  // (row, a_ij)
    std::vector<IndexValue> p_;       // (column, P_kj), the diagonal included
};

// Fixes column j at value and records its undo.
void fixColumn(Reducer& reducer, std::int64_t j, double value, FixedSign sign);

bool fixedColumns(Reducer& reducer);
bool emptyColumns(Reducer& reducer);

}  // namespace dorvqp
