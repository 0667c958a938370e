// Ruiz equilibration of the KKT data [P A'; A 0] and cost scaling, with its
// way back. The scaled problem has x = D xs, rows E A D, sides E l, E u and
// cost c (D P D, D q), so its multipliers are ws = c w / E and its dual
// residual is c D times the original one. Every factor is a power of two:
// each conversion below is exact (short of overflow), and the scaled problem
// is the original one in other units.
#pragma once

#include <cstddef>
#include <vector>

#include "qp_data.h"

namespace dorvqp {

struct Scaling {
    std::vector<double> D;  // per variable
    std::vector<double> E;  // per row of A
    double c = 1.0;         // cost

    // Back to the original problem's units.
    double originalVariable(std::size_t j, double xs) const { return xs * D[j]; }
    double originalMultiplier(std::size_t i, long double ws) const {
        return static_cast<double>(ws * E[i] / c);
    }
    double originalCost(double scaled) const { return scaled / c; }
    // A piece of the primal residual (row i's violation) and of the dual
    // residual (variable j's entry).
    double originalRowResidual(std::size_t i, double scaled) const { return scaled / E[i]; }
    double originalDualResidual(std::size_t j, double scaled) const { return scaled / D[j] / c; }
    // Largest |originalDualResidual(j, v_j)|.
    double originalDualNorm(const std::vector<double>& v) const;
    // Entry (i, j) of A.
    double originalEntry(std::size_t i, std::size_t j, double scaled) const { return scaled / (E[i] * D[j]); }

    // From the original problem's units.
    double scaledMultiplier(std::size_t i, double w) const { return c * w / E[i]; }
    double scaledDualResidual(std::size_t j, double r) const { return r * D[j] * c; }

    // The dual residual is judged in the original units, so a cost scaled
    // down by c asks the scaled iterations for c times the accuracy.
    bool scalesCostDown() const { return c < 1.0; }
    // The same scaling with the cost at its own size.
    Scaling costAtItsSize() const;
};

// Every factor 1: the problem as it is.
Scaling noScaling(const QpData& problem);

// Computes the scaling (iterations of Ruiz's row/column infinity-norm balancing).
// Factors stay within [minFactor, maxFactor], so that near-empty rows or
// columns do not blow up the data.
Scaling equilibrate(const QpData& problem, int iterations, double minFactor, double maxFactor);

}  // namespace dorvqp
