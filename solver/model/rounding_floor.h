// Whether a primal residual is only the rounding of the rows' own sums. A row
// whose terms a_ij x_j add up to 1e12 cannot be summed to better than about
// 1e-4 in double precision (BOYD1's right-hand sides reach 3.75e12), so an
// absolute tolerance of 1e-9 there asks for what no iterate, and no check of
// one, can resolve.
#pragma once

#include <cstdint>
#include <vector>

#include "qp_data.h"

namespace dorvqp {

struct RoundingFloor {
    // Every row above the tolerance is one whose rounding unit is above the
    // tolerance too, and its violation is within the spread of its sum's
    // rounding.
    bool explainsResidual = false;
    // The row with the largest violation (-1 when none is above the tolerance).
    std::int64_t row = -1;
    double violation = 0.0;
    double termSize = 0.0;  // sum of |a_ij x_j| over the row
    std::int64_t terms = 0;
    double unit() const;    // one rounding unit of termSize
    // What the rows above the tolerance add to the duality gap, sum of
    // |w_i| times their violations: the gap is x'(Px + q + A'w) less the
    // rows' residuals times their multipliers, plus complementarity.
    double gapShare = 0.0;
};

// Of x (the original variables) on the original data's rows, bound rows
// included; w: the rows' multipliers (rowMultipliers of measures.h), or empty.
RoundingFloor primalRoundingFloor(const QpData& data, const std::vector<double>& x, const std::vector<double>& w,
                                  double tolerance);

// Equality rows whose side alone is too large for the tolerance: a row sum
// in double lands on a double next to the side, so it meets the side within
// the tolerance only by being exact. Known from the data, before any
// iteration.
struct ExactSumRows {
    std::int64_t count = 0;
    std::int64_t row = -1;   // the one of largest side
    double side = 0.0;
    double unit() const;     // one rounding unit of the side
};
ExactSumRows equalitiesBeyondTolerance(const QpData& data, double tolerance);

// Per row, how much of its violation may be the rounding of its sum: a few
// times sqrt(terms) rounding units of its side for those equality rows, 0
// for every other row; empty when the problem has none.
std::vector<double> roundingAllowances(const QpData& data, double tolerance);

}  // namespace dorvqp
