// Uses the installed headers and libraries as a solver module would: host
// arrays, a constraint object and its violation, pooled arithmetic, a sparse
// conversion, the LDL solver and the host's error type. Exits 0 only if every
// call behaves.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "dorvhost/host.h"
#include "dorvutil.h"

namespace {

hxArray* column(std::initializer_list<double> values) {
    hxArray* a = hxCreateDoubleMatrix_730(values.size(), 1, hxREAL);
    double* pr = hxGetPr(a);
    for (double v : values) *pr++ = v;
    return a;
}

bool violationIsRight() {
    // x1 + x2 <= 1 at x = (2, 0.5): violated by 1.5.
    hxArray* A = hxCreateDoubleMatrix_730(1, 2, hxREAL);
    hxGetPr(A)[0] = hxGetPr(A)[1] = 1.0;
    // No equalities: Aeq is 0 by nVar, beq 0 by 1.
    hxArray* Aeq = hxCreateDoubleMatrix_730(0, 2, hxREAL);
    hxArray* beq = hxCreateDoubleMatrix_730(0, 1, hxREAL);
    OPTsizes::setnVar(2);
    LinearConstraint constraints(A, column({1}), Aeq, beq, nullptr, nullptr);
    const OPTMatrix<double> x(column({2, 0.5}));
    const OPTMatrix<double> violation = constraints.constrViolation(x);
    const OPTMatrix<double> again = constraints.getA() * x;
    return OPTsizes::getmConstr() == 1 && violation(0, 0) == 1.5 && again(0, 0) == 2.5;
}

bool solvesAKktSystem() {
    // [2 1; 1 -1] from its lower triangle in triplets.
    const std::int64_t rows[] = {0, 1, 1}, cols[] = {0, 0, 1};
    const double values[] = {2, 1, -1};
    hxArray* lower = tripletToCCS(rows, cols, values, 3, 2, 2, true);
    EqnSolverSparseLDL solver;
    solver.init(2, 2, hxGetPr(lower), hxGetIr(lower), hxGetJc(lower), 3);
    solver.symfactor();
    solver.factor();
    OPTMatrix<double> rhs(column({3, 0})), solution(2, 1, false);
    solver.solve(solution, rhs, 1);
    std::int64_t negative = -1;
    solver.numNegEigenValues(negative);
    // The solution is (1, 1).
    return solver.solveSuccessful() && negative == 1 && std::fabs(solution(0, 0) - 1) < 1e-12 &&
           std::fabs(solution(1, 0) - 1) < 1e-12;
}

bool errorsReachTheCaller() {
    try {
        dorvAssert(false, "consumer check");
    } catch (const dorvhost::HostError& error) {
        return error.identifier() == "dorv:dorvQelError:unhandledError" && error.text() == "consumer check";
    }
    return false;
}

}  // namespace

int main() {
    dorvhost::ConsoleCapture quiet;
    dorvhost::HostScope scope;
    if (!violationIsRight() || !solvesAKktSystem() || !errorsReachTheCaller()) return 1;
    std::printf("dorvutil %s (%s)\n", dorvutil_version, dorvutil_build_date);
    return 0;
}
