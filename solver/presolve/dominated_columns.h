// A column with a linear cost that every row it enters lets move one way
// without harm (each entry's row has no side in that direction) and whose
// cost does not rise that way sits at its bound on that side in some
// optimal point: it is fixed there. Its bound multiplier then has the right
// sign by the rows' multipliers' signs. With no bound on that side and a
// cost that falls, the problem has a direction of unbounded descent.
#pragma once

#include "reducer.h"

namespace dorvqp {

bool dominatedColumns(Reducer& reducer);

}  // namespace dorvqp
