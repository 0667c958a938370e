// The QP solver's API: a problem built in memory, solved, and its solution
// and multipliers read.
//
//     minimise    x1² + x1 x2 + x2² - 3 x1 - 2 x2
//     subject to  x1 + x2 <= 1.2      (a row of A, l = -inf)
//                 0 <= x1 <= 1,  x2 >= 0.25
//
// The solution x = (0.95, 0.25) has the row at its upper side (y = 0.85)
// and x2 at its lower bound (z2 = -0.3).
#include <cmath>
#include <cstdio>

#include "dorvqp/dorvqp.h"

int main() {
    const double inf = INFINITY;
    dorvqp::Problem p;
    p.name = "example";
    p.n = 2;
    p.m = 1;
    // ½ xᵀP x with P = [2 1; 1 2]: the lower triangle in triplets (row, column, value).
    p.P = dorvqp::SparseMatrix::fromTriplets(2, 2, {0, 1, 1}, {0, 0, 1}, {2, 1, 2});
    p.q = {-3, -2};
    p.A = dorvqp::SparseMatrix::fromTriplets(1, 2, {0, 0}, {0, 1}, {1, 1});
    p.l = {-inf};
    p.u = {1.2};
    p.lb = {0, 0.25};
    p.ub = {1, inf};
    p.variableNames = {"x1", "x2"};

    dorvqp::Settings settings;
    settings.verbosity = 0;  // no iteration log; settings.log receives it otherwise
    dorvqp::Result r;
    try {
        r = dorvqp::solve(p, settings);
    } catch (const dorvqp::BadInput& e) {  // sizes, NaN, l > u, ...
        std::printf("not a valid problem: %s\n", e.what());
        return 1;
    }
    std::printf("status %s, objective %.10g, %d iterations\n", dorvqp::statusName(r.status), r.objective,
                r.iterations);
    if (r.status != dorvqp::Status::optimal) return 1;

    // Multipliers satisfy P x + q + Aᵀy + z = 0; y_i > 0 where row i is at
    // its upper side, z_j > 0 where x_j is at its upper bound, < 0 at lower.
    for (std::size_t j = 0; j < 2; ++j)
        std::printf("%s = %.10g   z = %.10g\n", p.variableNames[j].c_str(), r.x[j], r.z[j]);
    std::printf("row 1: A x = %.10g   y = %.10g\n", r.x[0] + r.x[1], r.y[0]);

    // The same conditions measured by the library on the problem's own data.
    const dorvqp::SolutionMeasures m = dorvqp::measureSolution(p, r.x, r.y, r.z);
    std::printf("primal residual %.1e, dual residual %.1e, sign violation %.1e\n", m.primalResidual,
                m.dualResidual, m.signViolation);
    return m.primalResidual <= settings.tolerance && m.dualResidual <= settings.tolerance ? 0 : 1;
}
