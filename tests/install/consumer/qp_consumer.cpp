// Uses the installed QP solver as an application would: a problem built in
// memory (P by its upper triangle in triplets, rows l <= Ax <= u with an
// equality, variable bounds), solved through the public API, and the answer
// checked on its own against the optimality conditions in the sign
// convention of dorvqp/result.h. Exits 0 only if every condition holds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "dorvqp/dorvqp.h"

namespace {

constexpr double inf = INFINITY;
constexpr double tolerance = 1e-7;

// minimise ½ xᵀPx + qᵀx, P = [4 1 0; 1 2 0; 0 0 1], q = (-12, -6, 1)
// subject to  x1 + x2 + x3 = 2,  x1 - x2 <= 0.1,  x2 + 2 x3 >= -1,
//             0 <= x1 <= 1, -inf < x2 <= 0.8, 0 <= x3 <= 5.
dorvqp::Problem smallProblem() {
    dorvqp::Problem p;
    p.name = "consumer";
    p.n = 3;
    p.m = 3;
    p.P = dorvqp::SparseMatrix::fromTriplets(3, 3, {0, 0, 1, 2}, {0, 1, 1, 2}, {4, 1, 2, 1});
    p.q = {-12, -6, 1};
    p.A = dorvqp::SparseMatrix::fromTriplets(3, 3, {0, 0, 0, 1, 1, 2, 2}, {0, 1, 2, 0, 1, 1, 2},
                                             {1, 1, 1, 1, -1, 1, 2});
    p.l = {2, -inf, -1};
    p.u = {2, 0.1, inf};
    p.lb = {0, -inf, 0};
    p.ub = {1, 0.8, 5};
    return p;
}

enum class Product { plain, transposed, symmetric };

// M v, Mᵀv, or (M + Mᵀ - diag M) v for a triangle M, in compressed columns.
std::vector<double> times(const dorvqp::SparseMatrix& M, const std::vector<double>& v, Product product) {
    std::vector<double> out(product == Product::transposed ? M.cols : M.rows, 0.0);
    for (std::int64_t j = 0; j < M.cols; ++j)
        for (std::int64_t k = M.colStart[j]; k < M.colStart[j + 1]; ++k) {
            const std::int64_t i = M.rowIndex[k];
            if (product == Product::transposed) {
                out[j] += M.values[k] * v[i];
                continue;
            }
            out[i] += M.values[k] * v[j];
            if (product == Product::symmetric && i != j) out[j] += M.values[k] * v[i];
        }
    return out;
}

// Feasibility of lo <= value <= hi and complementarity of the multiplier w:
// w > 0 only at the upper side, w < 0 only at the lower one.
bool sideHolds(const char* what, std::size_t i, double lo, double value, double hi, double w) {
    const bool feasible = value >= lo - tolerance && value <= hi + tolerance;
    const bool upper = w <= tolerance || (std::isfinite(hi) && w * (hi - value) <= tolerance);
    const bool lower = w >= -tolerance || (std::isfinite(lo) && w * (lo - value) <= tolerance);
    if (!(feasible && upper && lower))
        std::fprintf(stderr, "%s %zu: %g <= %.12g <= %g with multiplier %.12g\n", what, i, lo, value, hi, w);
    return feasible && upper && lower;
}

}  // namespace

int main() {
    const dorvqp::Problem p = smallProblem();
    dorvqp::Settings settings;
    settings.verbosity = 0;
    const dorvqp::Result r = dorvqp::solve(p, settings);
    if (r.status != dorvqp::Status::optimal || r.x.size() != 3 || r.y.size() != 3 || r.z.size() != 3) {
        std::fprintf(stderr, "status %s with %zu, %zu, %zu entries\n", dorvqp::statusName(r.status), r.x.size(),
                     r.y.size(), r.z.size());
        return 1;
    }
    // P x + q + Aᵀy + z = 0.
    const std::vector<double> px = times(p.P, r.x, Product::symmetric);
    const std::vector<double> aty = times(p.A, r.y, Product::transposed);
    double worst = 0.0;
    for (std::size_t j = 0; j < 3; ++j) worst = std::max(worst, std::fabs(px[j] + p.q[j] + aty[j] + r.z[j]));
    bool ok = worst <= tolerance;
    if (!ok) std::fprintf(stderr, "|Px + q + A'y + z| = %g\n", worst);
    const std::vector<double> ax = times(p.A, r.x, Product::plain);
    for (std::size_t i = 0; i < 3; ++i) ok = sideHolds("row", i, p.l[i], ax[i], p.u[i], r.y[i]) && ok;
    for (std::size_t j = 0; j < 3; ++j) ok = sideHolds("x", j, p.lb[j], r.x[j], p.ub[j], r.z[j]) && ok;
    std::printf("dorvqp: %s objective %.10g after %d iterations\n", dorvqp::statusName(r.status), r.objective,
                r.iterations);
    for (const auto& [name, v] : {std::pair{"x", &r.x}, std::pair{"y", &r.y}, std::pair{"z", &r.z}})
        std::printf("%s = (%.6g, %.6g, %.6g)\n", name, (*v)[0], (*v)[1], (*v)[2]);
    return ok ? 0 : 1;
}
