// Mehrotra's starting point for LPs: the least-squares slacks of the primal
// rows and the least-norm multipliers of the dual equations, both from the
// factorisation with unit weights, shifted into the interior.
#pragma once

#include <vector>

namespace dorvqp {

// Moves slacks s and multipliers z (one pair per inequality row, any sign)
// into the interior as Mehrotra's start does: each set first by 1.5 times
// its most negative entry, so that every entry is nonnegative, then both by
// half their mean product over the other's mean, so that no product is far
// below the mean and neither set's large entries push the other's small
// ones towards zero. Every entry ends positive.
void shiftIntoInterior(std::vector<double>& s, std::vector<double>& z);

}  // namespace dorvqp
