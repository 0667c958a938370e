// A row that is a multiple of another (a_k = lambda a_i) adds only its sides:
// they are carried over to row i in its scale and row k leaves.
#pragma once

#include <cstdint>

#include "reducer.h"

namespace dorvqp {

// Row i's multiplier goes to row k where the side it pushes came from k.
class DuplicateRowUndo : public Reduction {
public:
    DuplicateRowUndo(std::int64_t i, std::int64_t k, double ratio, bool lowerFromK, bool upperFromK)
        : i_(i), k_(k), ratio_(ratio), lowerFromK_(lowerFromK), upperFromK_(upperFromK) {}
    void undo(PostsolvePoint& point) const override;

private:
    std::int64_t i_, k_;
    double ratio_;
    bool lowerFromK_, upperFromK_;
};

bool duplicateRows(Reducer& reducer);

}  // namespace dorvqp
