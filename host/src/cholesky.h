// The factor object's positive-definite mode (ICNTL(7) = 2): a supernodal
// Cholesky factorisation by SuiteSparse's CHOLMOD. Its analysis needs only
// the pattern, so it runs at symbolicFactorization and forecasts the
// factorisation's cost before any values exist. As in the indefinite mode,
// a pivot that is tiny against its row's diagonal entry is null (a row that
// depends on others, to rounding): the matrix is factored again with that
// pivot fixed at a huge value, and solves leave its direction out.
#pragma once

#include <cholmod.h>

#include <cstdint>
#include <vector>

#include "ma57_internal.h"

namespace ma57 {

class Cholesky {
public:
    // Orders and analyses the pattern of the triangle (repeated entries are
    // summed into one): by minimum degree, or by nested dissection where
    // that fills far less unless minimumDegreeOnly. Throws std::bad_alloc
    // when CHOLMOD runs out of memory.
    explicit Cholesky(const LowerTriangle& lower, bool minimumDegreeOnly = false);
    ~Cholesky();
    Cholesky(const Cholesky&) = delete;
    Cholesky& operator=(const Cholesky&) = delete;

    // Of the analysis: the elimination's flops and the factor's entries.
    double forecastFlops() const { return flops_; }
    std::int64_t forecastEntries() const { return entries_; }
    // "amd", "metis", "nesdis", "natural": the ordering CHOLMOD kept.
    const char* orderingLabel() const;
    int supernodes() const;

    // Factorises the values (the triangle's entries, in its order), a pivot
    // of at most nullShare times its row's diagonal entry being null. False
    // when the matrix is not positive definite to working precision (a pivot
    // at or below zero); the object then holds no factors.
    bool factor(const std::vector<double>& values, double nullShare);
    // Of the last factorisation: the rows whose pivots were null.
    std::int64_t nullPivots() const { return static_cast<std::int64_t>(nullRows_.size()); }
    const std::vector<SuiteSparse_long>& nullRows() const { return nullRows_; }
    // Overwrites k right-hand sides of n values each with the solutions.
    void solveInPlace(double* x, std::int64_t k);

private:
    void release();
    // The rows, not fixed yet, whose pivot in the factors is null.
    std::vector<SuiteSparse_long> newNullRows(double nullShare) const;
    // One right-hand side through the supernodal factors, narrow supernodes
    // in plain loops: CHOLMOD's own solve makes two BLAS calls per
    // supernode, which cost more than the arithmetic where supernodes are a
    // few columns wide.
    void solveSupernodal(double* x);

    cholmod_common common_;
    cholmod_sparse* matrix_ = nullptr;   // the lower triangle, repeats summed
    cholmod_factor* factor_ = nullptr;
    cholmod_dense *solution_ = nullptr, *workY_ = nullptr, *workE_ = nullptr;
    std::vector<double> permuted_, below_;   // solveSupernodal's workspace
    std::vector<SuiteSparse_long> slot_;   // per triangle entry: its slot in matrix_
    std::vector<SuiteSparse_long> diagonalSlot_;   // per row: its diagonal's slot (the pattern gets one)
    std::vector<double> diagonal_;          // the matrix's own diagonal
    std::vector<SuiteSparse_long> nullRows_;
    std::vector<char> isNull_;
    double flops_ = 0.0;
    std::int64_t entries_ = 0;
};

}  // namespace ma57
