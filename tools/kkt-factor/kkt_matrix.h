// Symmetric sparse matrices held by their lower triangle in compressed
// columns, as EqnSolverSparseLDL takes them: reading from Matrix Market files,
// the quasi-definite KKT matrix of a QP, products and the backward error of
// a solve.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kkt {

struct LowerCcs {
    std::int64_t n = 0;
    std::vector<std::int64_t> jc{0};
    std::vector<std::int64_t> ir;
    std::vector<double> pr;
    std::int64_t nnz() const { return static_cast<std::int64_t>(ir.size()); }
};

// A square symmetric Matrix Market file with its lower triangle stored.
// Throws mmio::Error for a bad file and std::runtime_error for one that is not
// square, symmetric, holds an entry above the diagonal or a value that is not
// finite.
LowerCcs readLowerTriangle(const std::string& path);

// The quasi-definite KKT matrix [P + I, A'; A, -0.01 I] of a QP directory
// (P.mtx lower triangle, A.mtx m-by-n; every row of A, bound rows included),
// as the shared data's NAME-qd.mtx files hold it. Throws mmio::Error for a
// bad file and std::runtime_error when the sizes do not fit.
LowerCcs quasiDefiniteKkt(const std::string& problemDir);

// y = A x for the symmetric A whose lower triangle is stored.
std::vector<double> symmetricTimes(const LowerCcs& lower, const std::vector<double>& x);
// ||A||_inf of that symmetric A.
double symmetricNormInf(const LowerCcs& lower);
// ||b - A x||_inf / (||A||_inf ||x||_inf + ||b||_inf) for k columns of n values;
// NaN when a residual is.
double backwardError(const LowerCcs& lower, const double* x, const double* b, std::int64_t k);

}  // namespace kkt
