// The bound and fixed-variable blocks: each finite bound becomes one row of a
// block read like A*x <= b, so that the solvers treat bounds as inequalities.
// Lower bounds give rows -x(j) <= -lb(j), upper bounds x(j) <= ub(j).
#include "dorvutil/constraints.h"
#include "dorvutil/frame.h"
#include "frame/constants.h"

namespace {

const char* const sparseBoundsMessage = "Sparse linear constraint object does not support bounds yet.";

// A sparse block without entries is made by the holder, copied into the
// member, and the holder's array destroyed again.
void storeEmptySparse(OPTMatrix<double>& member, std::uint64_t rows, std::uint64_t cols,
                      std::uint64_t room) {
    ArrayHolder holder = ArrayHolder::createSparse(rows, cols, room);
    OPTMatrix<double> wrapper(holder.get());
    member = wrapper;
}

// One bound block of `count` rows over n variables. A dense object gathers the
// variables marked 0 in index (each has a finite bound) into rows:
// rhs(k) = sign*bound(j), matrix(k, j) = sign, index[k] = j. k never passes j,
// so every mark is read before its place is overwritten. A sparse object gets
// empty blocks and refuses any bound.
void storeBoundBlock(bool sparseObject, OPTMatrix<double>& rhs, OPTMatrix<double>& matrix,
                     std::uint64_t* index, OPTMatrix<double>& bound, std::uint64_t count,
                     std::uint64_t n, double sign) {
    rhs = OPTMatrix<double>(count, 1, false);
    if (sparseObject) {
        storeEmptySparse(matrix, count, n, count);
        dorvAssert(count == 0, sparseBoundsMessage);
        return;
    }
    matrix = OPTMatrix<double>(count, n, false);
    std::uint64_t k = 0;
    for (std::uint64_t j = 0; j < n; ++j) {
        if (index[j] != 0) continue;
        rhs(k, 0) = sign * bound(j, 0);
        matrix(k, j) = sign;
        index[k] = j;
        ++k;
    }
}

bool hasElements(const OPTMatrix<double>& m) { return m.rows() != 0 && m.cols() != 0; }

}  // namespace

void LinearConstraint::_createBoundAndFixedConstraints() {
    const std::uint64_t n = OPTsizes::getnVar();

    // Ordered comparisons: NaN fails both and is no bound; -inf is no lower
    // bound, +inf no upper bound.
    std::uint64_t mLB = 0;
    std::uint64_t mUB = 0;
    if ((hasElements(lb) || hasElements(ub)) && n != 0) {
        for (std::uint64_t j = 0; j < n; ++j) {
            if (lb(j, 0) >= -dorv::realMax) {
                indexLB.data()[j] = 0;
                ++mLB;
            }
            if (ub(j, 0) <= dorv::realMax) {
                indexUB.data()[j] = 0;
                ++mUB;
            }
        }
    }
    OPTsizes::setmLB(mLB);
    OPTsizes::setmUB(mUB);
    OPTsizes::setmFixed(0);

    storeBoundBlock(isSparse(), blb, Alb, indexLB.data(), lb, mLB, n, -1.0);
    storeBoundBlock(isSparse(), bub, Aub, indexUB.data(), ub, mUB, n, 1.0);

    bfixed = OPTMatrix<double>(0, 1, false);
    if (isSparse())
        storeEmptySparse(Afixed, 0, n, 0);
    else
        Afixed = OPTMatrix<double>(0, n, false);
}
