// Host linear-algebra library: the matrix product and the sparse symmetric
// indefinite LDL^T factor object.
#pragma once

#include <cstdint>

class hxArray;

// out = left * right. left is dense, right dense or sparse; out is dense and
// already shaped rows(left)-by-cols(right). The product is written into the
// existing value storage of out, which may be larger than the shape.
void mfMatrixMult(const hxArray* left, const hxArray* right, hxArray* out);

// LDL^T factorisation of a sparse symmetric (possibly indefinite) matrix.
// Statistics and controls are public slots named, and numbered from 1, as the
// MA57 method names them: INFO(1) error flag (0 ok, < 0 error, > 0 warning),
// INFO(14) entries in the factors, INFO(24) negative eigenvalues, INFO(25)
// rank, RINFO(4) flops of the elimination, CNTL(1) relative pivot threshold,
// ICNTL(9) iterative refinement steps a solve may take (2 unless set).
// ICNTL(7), read by symbolicFactorization, is the pivoting: 1 (the default)
// threshold pivoting; 2 none, for a matrix the caller knows to be positive
// definite: a Cholesky factorisation, analysed from the pattern at once
// (RINFO(2) and INFO(9) then forecast its flops and factor entries), which
// fails (INFO(1) = -6) at a pivot that is not positive; there a pivot of at
// most CNTL(2) (1e-10 unless set) times its row's diagonal entry is null: the
// rank counts it out and solves leave its direction out. ICNTL(6), read there
// in that mode, is the ordering: 5 (the default) minimum degree, or nested
// dissection where that fills far less; 2 minimum degree alone (a quicker
// analysis, for a forecast).
// Failures are thrown as IUserException (hxexception.h).
class MA57_RealLDLFactor {
public:
    MA57_RealLDLFactor();
    ~MA57_RealLDLFactor();
    MA57_RealLDLFactor(const MA57_RealLDLFactor&) = delete;
    MA57_RealLDLFactor& operator=(const MA57_RealLDLFactor&) = delete;

    // Analysis of the pattern of the lower triangle held in compressed-column
    // arrays (zero-based row indices; entries above the diagonal are ignored,
    // repeated entries summed). The pattern is checked and kept; the ordering
    // is chosen at the first numericFactorization, from the values, and kept
    // for later ones. perm is reserved and must be null. Drops any factors.
    void symbolicFactorization(const std::int64_t* ir, const std::int64_t* jc, std::int64_t n,
                               std::int64_t nnz, const std::int64_t* perm);
    // Numeric factorisation of the values that go with the analysed pattern
    // (one per stored entry, in the arrays' order), with threshold CNTL(1).
    // Throws "KORVEX:symIndefFactor:tooManyAttempts" when it gives up; it then
    // holds no factors.
    void numericFactorization(const double* values);
    // Solves for k right-hand sides (column-major, n values each) into x (x
    // may be rhs), refining solutions whose backward error exceeds 1e-13 by
    // up to ICNTL(9) steps.
    // Returns INFO(1). Throws "KORVEX:symIndefFactor:solveError" with INFO(1)
    // set on failure, and when it holds no factors.
    double solve(const double* rhs, std::int64_t k, double* x);

    std::int64_t& INFO(int i);
    std::int64_t INFO(int i) const;
    double& RINFO(int i);
    double RINFO(int i) const;
    double& CNTL(int i);
    double CNTL(int i) const;
    std::int64_t& ICNTL(int i);
    std::int64_t ICNTL(int i) const;

    // The stand-in host's own state of the object (opaque to the library;
    // host diagnostics read it, see dorvhost/factorreport.h).
    struct Impl;
    const Impl* internals() const noexcept { return impl_; }

private:
    static constexpr int kInfoSlots = 40;
    static constexpr int kRinfoSlots = 20;
    static constexpr int kCntlSlots = 5;
    static constexpr int kIcntlSlots = 20;
    std::int64_t info_[kInfoSlots + 1] = {};
    double rinfo_[kRinfoSlots + 1] = {};
    double cntl_[kCntlSlots + 1] = {};
    std::int64_t icntl_[kIcntlSlots + 1] = {};
    Impl* impl_;
};
