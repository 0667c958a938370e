// Rows read against their variables' bounds: a side that the bounds always
// meet is dropped (a row with neither left is redundant); a side that only
// the bounds' extreme meets forces every variable of the row to that bound
// (a forcing row: the variables are fixed and the row is dropped); a side
// beyond the extreme proves infeasibility.
#pragma once

#include <cstdint>
#include <vector>

#include "reducer.h"

namespace dorvqp {

// Undone after its variables' fixings (which close their dual equations
// without the row): the row's multiplier is the least, on the side it
// forces, that puts every bound multiplier on the side its variable sits.
class ForcingRowUndo : public Reduction {
public:
    struct Variable {
        std::int64_t j;
        double a;
        bool atOneBound;  // false for a variable fixed already, whose multiplier may take either sign
    };
    ForcingRowUndo(std::int64_t i, int side, std::vector<Variable> variables)
        : i_(i), side_(side), variables_(std::move(variables)) {}
    void undo(PostsolvePoint& point) const override;

private:
    std::int64_t i_;
    int side_;  // +1: at its upper side (the variables at their least), -1 at its lower side
    std::vector<Variable> variables_;
};

bool forcingAndRedundantRows(Reducer& reducer);

}  // namespace dorvqp
