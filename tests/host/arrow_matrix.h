// A small saddle-point matrix for the factor object's tests: a tridiagonal
// positive definite block (4 on the diagonal, -1 beside it) bordered by one
// constraint row over its first `width` variables, with -1 on its diagonal.
// Its inertia is order - 1 positive, 1 negative; a width above the
// quasi-dense limit makes the border a dense row of the pattern.
#pragma once

#include <cstdint>
#include <vector>

#include "kkt_matrix.h"

namespace hosttest {

using LowerPattern = kkt::LowerCcs;

// zeroDiagonal: the border's diagonal entry is stored as 0 instead.
inline LowerPattern arrowMatrix(std::int64_t order, std::int64_t width, bool zeroDiagonal = false) {
    LowerPattern a;
    a.n = order;
    const std::int64_t border = order - 1;
    for (std::int64_t j = 0; j < order; ++j) {
        a.ir.push_back(j);
        a.pr.push_back(j == border ? (zeroDiagonal ? 0.0 : -1.0) : 4.0);
        if (j + 1 < border) {
            a.ir.push_back(j + 1);
            a.pr.push_back(-1.0);
        }
        if (j < width && j < border) {
            a.ir.push_back(border);
            a.pr.push_back(1.0);
        }
        a.jc.push_back(a.nnz());
    }
    return a;
}

}  // namespace hosttest
