// A convex quadratic program in memory:
//
//     minimise    ½ xᵀP x + qᵀx + r
//     subject to  l ≤ A x ≤ u
//                 lb ≤ x ≤ ub
//
// with x of n entries and A of m rows. A bound at or beyond ±infiniteBound
// (±inf included) is no bound; a row with l = u is an equality, and so is a
// variable with lb = ub.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dorvqp/bad_input.h"
#include "dorvqp/export.h"

namespace dorvqp {

// Problem files write "no bound" as 1e20, sometimes with rounding
// (9.999999999999998e19), so anything at 9e19 or beyond counts as infinite.
inline constexpr double infiniteBound = 9e19;
inline bool isFiniteBound(double bound) { return bound > -infiniteBound && bound < infiniteBound; }

// The largest magnitude an entry of P, q or A may have: the method forms
// products of two entries (1e150 squared is 1e300, near the largest double),
// so a problem with larger ones is refused rather than solved into overflow.
inline constexpr double largestMagnitude = 1e150;

// A sparse matrix in compressed-column form with zero-based indices: the
// entries of column j are at positions colStart[j] .. colStart[j+1]-1, row
// rowIndex[k], value values[k]. Rows within a column may come in any order;
// repeated (row, column) entries are summed.
struct SparseMatrix {
    std::int64_t rows = 0;
    std::int64_t cols = 0;
    std::vector<std::int64_t> colStart = {0};  // cols + 1 entries
    std::vector<std::int64_t> rowIndex;
    std::vector<double> values;

    std::int64_t nonzeros() const { return static_cast<std::int64_t>(values.size()); }

    // From zero-based triplets (row[k], col[k], value[k]) in any order,
    // repeated entries summed. Throws BadInput for an index outside the
    // matrix or arrays of different lengths.
    DORVQP_API static SparseMatrix fromTriplets(std::int64_t rows, std::int64_t cols, const std::vector<std::int64_t>& row,
                                     const std::vector<std::int64_t>& col, const std::vector<double>& value);
};

struct Problem {
    std::string name;  // used in messages and in the solution file
    std::int64_t n = 0;  // variables
    std::int64_t m = 0;  // rows of A

    // n x n, symmetric positive semidefinite. Give the lower triangle, the
    // upper triangle, or both: an entry (i, j) stands for (j, i) as well, and
    // where both (i, j) and (j, i) are given they must be equal (to a relative
    // 1e-12). An empty matrix of the right size is an LP.
    SparseMatrix P;
    std::vector<double> q;  // n entries
    double r = 0.0;
    // Maximise ½ xᵀP x + qᵀx + r instead (P then negative semidefinite): the
    // problem is solved as the minimisation of its negation, and the
    // multipliers are those of that minimisation, −(P x + q) + Aᵀy + z = 0;
    // the objective is reported as given.
    bool maximize = false;

    SparseMatrix A;             // m x n
    std::vector<double> l, u;   // m entries each
    std::vector<double> lb, ub; // n entries each, or both empty for a free x

    // Optional names for the solution file (empty, or n and m names).
    std::vector<std::string> variableNames, rowNames;
};

// Throws BadInput naming the first fault: sizes that do not match n and m,
// a malformed compressed-column matrix, values that are not finite (NaN
// bounds included) or, in P, q and A, above largestMagnitude, a lower bound
// above its upper bound, an infinite bound on the wrong side (l = +inf), or a
// P whose two triangles disagree.
DORVQP_API void validate(const Problem& problem);

}  // namespace dorvqp
