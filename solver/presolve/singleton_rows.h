// Rows with no entry (met by any x, or proof of infeasibility) and rows with
// one entry, which become bounds of their variable.
#pragma once

#include <cstdint>

#include "reducer.h"

namespace dorvqp {

// The bound multiplier of column j goes to row i where the bound on that
// side came from the row.
class SingletonRowUndo : public Reduction {
public:
    SingletonRowUndo(std::int64_t i, std::int64_t j, double a, bool lowerFromRow, bool upperFromRow)
        : i_(i), j_(j), a_(a), lowerFromRow_(lowerFromRow), upperFromRow_(upperFromRow) {}
    void undo(PostsolvePoint& point) const override;

private:
    std::int64_t i_, j_;
    double a_;
    bool lowerFromRow_, upperFromRow_;
};

bool emptyRows(Reducer& reducer);
bool singletonRows(Reducer& reducer);

}  // namespace dorvqp
