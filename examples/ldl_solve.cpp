// dorvutil's sparse LDL' solver on a small KKT matrix
//
//     K = [ 4  1  1 ]      (the Hessian block [4 1; 1 2], one constraint
//         [ 1  2  1 ]       row [1 1] and a dual regularisation -1e-8)
//         [ 1  1 -1e-8 ]
//
// given by its lower triangle: factor once, read the inertia, solve K s = r.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "dorvhost/host.h"
#include "dorvutil.h"

int main() {
    dorvhost::HostScope scope;

    // The lower triangle as triplets in column-major order, zero-based.
    const std::int64_t rows[] = {0, 1, 2, 1, 2, 2};
    const std::int64_t cols[] = {0, 0, 0, 1, 1, 2};
    const double values[] = {4, 1, 1, 2, 1, -1e-8};
    hxArray* lower = tripletToCCS(rows, cols, values, 6, 3, 3, true);

    // The solver keeps the caller's compressed-column arrays: init, then the
    // symbolic and numeric factorisations, then any number of solves.
    EqnSolverSparseLDL solver;
    solver.init(3, 3, hxGetPr(lower), hxGetIr(lower), hxGetJc(lower), 6);
    solver.symfactor();
    solver.factor();
    if (!solver.factorSuccessful()) {
        std::printf("factorisation failed (code %lld)\n", static_cast<long long>(solver.getSolveErrorCode()));
        return 1;
    }
    std::int64_t negative = 0, rank = 0;
    solver.numNegEigenValues(negative);
    solver.rank(rank);
    // A KKT matrix of n variables and m independent rows has n positive and
    // m negative eigenvalues.
    std::printf("rank %lld, negative eigenvalues: %lld\n", static_cast<long long>(rank),
                static_cast<long long>(negative));

    // Right-hand side K (1, 1, 1) = (6, 4, 2 - 1e-8): the solution is (1, 1, 1).
    hxArray* rhs = hxCreateDoubleMatrix_730(3, 1, hxREAL);
    hxGetPr(rhs)[0] = 6, hxGetPr(rhs)[1] = 4, hxGetPr(rhs)[2] = 2 - 1e-8;
    OPTMatrix<double> solution(3, 1, false);
    solver.solve(solution, OPTMatrix<double>(rhs), 1);
    double error = 0.0;
    for (std::uint64_t i = 0; i < 3; ++i) error = std::fmax(error, std::fabs(solution(i, 0) - 1.0));
    std::printf("solution (%.12g, %.12g, %.12g), largest error %.1e\n", solution(0, 0), solution(1, 0),
                solution(2, 0), error);
    return solver.solveSuccessful() && negative == 1 && error < 1e-9 ? 0 : 1;
}
