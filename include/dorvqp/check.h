// Checks of a solution or a certificate on the problem's own data, summed in
// long double: what the solver's statuses rest on, repeatable by anyone who
// holds the problem and the vectors (a solution file's reader, a test).
// A vector with a NaN or an infinite entry is no point, certificate or
// direction: every measure that depends on it is NaN, and proves() is false.
#pragma once

#include <vector>

#include "dorvqp/problem.h"

namespace dorvqp {

struct SolutionMeasures {
    double objective = 0.0;       // ½ xᵀPx + qᵀx + r
    double primalResidual = 0.0;  // largest violation of l ≤ Ax ≤ u and lb ≤ x ≤ ub
    double dualResidual = 0.0;    // largest entry of P x + q + Aᵀy + z
    // A multiplier of the wrong sign for the side it pushes (y_i > 0 with
    // u_i infinite, ...), as the largest such |y_i| or |z_j|.
    double signViolation = 0.0;
};

// x of n entries, y of m, z of n (or empty: no bound multipliers).
DORVQP_API SolutionMeasures measureSolution(const Problem& problem, const std::vector<double>& x,
                                 const std::vector<double>& y, const std::vector<double>& z);

// A Farkas certificate of primal infeasibility: multipliers with Aᵀy + z = 0
// whose support Σ u_i y_i⁺ + l_i y_i⁻ + ub_j z_j⁺ + lb_j z_j⁻ is negative.
// For every x in the bounds, (Aᵀy + z)ᵀx ≤ support < 0 while it must be 0.
struct FarkasMeasures {
    double size = 0.0;      // largest |y_i|, |z_j|
    double residual = 0.0;  // largest entry of Aᵀy + z
    double support = 0.0;   // +inf when a multiplier pushes an infinite side
    // residual ≤ tolerance·size and support ≤ −tolerance·size, size > 0.
    bool proves(double tolerance) const {
        return size > 0.0 && residual <= tolerance * size && support <= -tolerance * size;
    }
};
DORVQP_API FarkasMeasures checkPrimalInfeasibility(const Problem& problem, const std::vector<double>& y,
                                        const std::vector<double>& z);

// A direction of unbounded descent: P d = 0, qᵀd < 0, and every constraint
// still met along it (a_iᵀd ≤ 0 where u_i is finite, ≥ 0 where l_i is, and
// so for the bounds of d).
struct RayMeasures {
    double size = 0.0;           // largest |d_j|
    double curvature = 0.0;      // largest entry of P d
    double slope = 0.0;          // qᵀd
    double coneViolation = 0.0;  // largest step of A d or d out of the recession cone
    bool proves(double tolerance) const {
        return size > 0.0 && curvature <= tolerance * size && slope <= -tolerance * size &&
               coneViolation <= tolerance * size;
    }
};
DORVQP_API RayMeasures checkDualInfeasibility(const Problem& problem, const std::vector<double>& d);

}  // namespace dorvqp
