// Multipliers of the rows the method drops as forcing: the way back of that
// row kind (row_kinds.h). Such a row is left out and the bounds it forces
// are held as equalities, whose multipliers may take either sign; the user's
// problem has the bounds as inequalities and the row as a row, so those
// signs must be right. Moving t onto the row and -a_ij t / c_j off the bound
// row of each of its variables (c_j that row's entry) leaves A'w as it is:
// the least |t| that gives every bound's multiplier the sign of its side,
// and the row's multiplier the sign of the side it holds, is taken.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "qp_data.h"

namespace dorvqp {

// w: one multiplier per row of the original data, in its units; x the
// point; order: the forcing rows in the order they are settled (a row whose
// variables other forcing rows fix comes before those rows, which put the
// signs of the bounds they share right). The shift is exact only on paper
// (the multipliers are large where rows force): each forced bound's
// multiplier is then set from its variable's dual equation, summed in long
// double, so that the shift's rounding does not stay in the dual residual.
void settleForcingMultipliers(const QpData& original,
                              const std::vector<std::vector<std::pair<std::int64_t, int>>>& forcedBounds,
                              const std::vector<std::int64_t>& order, const std::vector<double>& x,
                              std::vector<double>& w);

}  // namespace dorvqp
