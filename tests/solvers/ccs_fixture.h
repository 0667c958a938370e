// Small hand-made matrices for the solver tests.
#pragma once

#include <vector>

#include "kkt_matrix.h"

namespace solvertest {

// The lower triangle (with diagonal) of a dense symmetric matrix given by
// rows; zeros are left out, except zero diagonal entries when keepZeroDiagonal.
kkt::LowerCcs lowerTriangle(const std::vector<std::vector<double>>& full,
                            bool keepZeroDiagonal = false);
// Every nonzero of a dense matrix, both triangles.
kkt::LowerCcs bothTriangles(const std::vector<std::vector<double>>& full);

}  // namespace solvertest
