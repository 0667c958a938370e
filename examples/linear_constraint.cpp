// dorvutil's constraint object: A x <= b, Aeq x = beq and lb <= x <= ub for
// three variables, and how far a point is from meeting them.
//
//     x1 + 2 x2        <= 4
//     x1 -   x2 +   x3  = 1
//     0 <= x1 <= 3,  x2 >= -1,  x3 free
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "dorvhost/host.h"
#include "dorvutil.h"

namespace {

// A rows-by-cols dense host array, values given row by row.
hxArray* dense(std::size_t rows, std::size_t cols, std::initializer_list<double> byRow) {
    hxArray* a = hxCreateDoubleMatrix_730(rows, cols, hxREAL);
    std::size_t k = 0;
    for (double v : byRow) {
        hxGetPr(a)[(k % cols) * rows + k / cols] = v;  // host arrays are column-major
        ++k;
    }
    return a;
}

}  // namespace

int main() {
    // Host arrays made inside the scope are freed when it closes, as when a
    // host calls into a module.
    dorvhost::HostScope scope;
    const double inf = INFINITY;

    // The registry of sizes describes the constraint object built last: set
    // the number of variables first.
    OPTsizes::setnVar(3);
    LinearConstraint constraints(dense(1, 3, {1, 2, 0}), dense(1, 1, {4}),  // A, b
                                 dense(1, 3, {1, -1, 1}), dense(1, 1, {1}), // Aeq, beq
                                 dense(3, 1, {0, -1, -inf}),                // lb
                                 dense(3, 1, {3, inf, inf}));               // ub
    std::printf("%llu constraints: %llu equality, %llu inequality, %llu lower and %llu upper bounds\n",
                static_cast<unsigned long long>(OPTsizes::getmConstr()),
                static_cast<unsigned long long>(OPTsizes::getmEq()),
                static_cast<unsigned long long>(OPTsizes::getmIneq()),
                static_cast<unsigned long long>(OPTsizes::getmLB()),
                static_cast<unsigned long long>(OPTsizes::getmUB()));

    // The violation stacks Aeq x - beq, A x - b, lb - x, x - ub (finite
    // bounds only): a point is feasible when the first block is 0 and the
    // others are <= 0.
    const OPTMatrix<double> x(dense(3, 1, {4, 1, -2}));
    const OPTMatrix<double> violation = constraints.constrViolation(x);
    double largest = 0.0;
    for (std::uint64_t i = 0; i < violation.rows(); ++i) {
        const bool equality = i < OPTsizes::getmEq();
        const double v = equality ? std::fabs(violation(i, 0)) : std::fmax(violation(i, 0), 0.0);
        std::printf("  row %llu: %g\n", static_cast<unsigned long long>(i), violation(i, 0));
        largest = std::fmax(largest, v);
    }
    std::printf("largest violation at x = (4, 1, -2): %g\n", largest);
    return largest == 2.0 ? 0 : 1;  // Aeq x - beq = 0, A x - b = 2, x1 - ub1 = 1
}
