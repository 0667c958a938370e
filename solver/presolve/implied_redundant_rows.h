// Rows that the other rows make redundant: each variable's tightest bound
// implied by one of its other rows (from the bounds the problem keeps) is
// put in place of a looser bound, and a side that the row then meets by a
// clear margin is dropped, the row when none is left. Only rows still in the
// problem supply the implied bounds, so the rows removed this way are met by
// every point that meets the rest; their multipliers are zero. LPs only.
#pragma once

#include "reducer.h"

namespace dorvqp {

bool impliedRedundantRows(Reducer& reducer);

}  // namespace dorvqp
