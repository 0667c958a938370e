#include "certificate_projection.h"

#include <algorithm>
#include <cmath>

namespace dorvqp {
namespace {

struct Sign {
    double lower, upper;  // of the multiplier
    double side;          // what it multiplies in the support
};

// A multiplier pushing [lo, hi]: either sign on an equality, the finite
// side's sign on a one-sided range, y0's sign on a two-sided one (so that
// one side is its support term), zero where neither side is finite.
Sign signOf(double lo, double hi, double y0) {
    const bool lower = isFiniteBound(lo), upper = isFiniteBound(hi);
    if (lower && upper && lo == hi) return {-infiniteBound, infiniteBound, hi};
    if (upper && (!lower || y0 > 0.0)) return {0.0, infiniteBound, hi};
    if (lower && (!upper || y0 < 0.0)) return {-infiniteBound, 0.0, lo};
    return {0.0, 0.0, 0.0};
}

}  // namespace

Problem certificateProjection(const Problem& p, const std::vector<double>& y0) {
    double size = 0.0;
    for (double v : y0) size = std::max(size, std::fabs(v));
    if (size == 0.0) size = 1.0;
    std::vector<double> aty(static_cast<std::size_t>(p.n), 0.0);
    for (std::int64_t j = 0; j < p.n; ++j)
        for (std::int64_t k = p.A.colStart[j]; k < p.A.colStart[j + 1]; ++k)
            aty[j] += p.A.values[k] * y0[p.A.rowIndex[k]];
    Problem c;
    c.name = (p.name.empty() ? std::string("problem") : p.name) + " (certificate)";
    c.n = p.m;
    c.q.resize(p.m);
    c.lb.resize(p.m);
    c.ub.resize(p.m);
    // The support is g'y: each row's side, and each variable's bound times
    // its z_j = -(A'y)_j.
    std::vector<double> g(p.m);
    for (std::int64_t i = 0; i < p.m; ++i) {
        const Sign s = signOf(p.l[i], p.u[i], y0[i]);
        c.lb[i] = s.lower;
        c.ub[i] = s.upper;
        g[i] = s.side;
        c.q[i] = -y0[i] / size;
    }
    // One row per variable whose z_j needs a sign: z_j = -(A'y)_j has the
    // sign of the bound it pushes. A fixed variable's z_j may have either.
    std::vector<std::int64_t> row, col;
    std::vector<double> value;
    for (std::int64_t j = 0; j < p.n; ++j) {
        const double lo = p.lb.empty() ? -infiniteBound : p.lb[j], hi = p.ub.empty() ? infiniteBound : p.ub[j];
        const Sign z = signOf(lo, hi, -aty[j]);
        for (std::int64_t k = p.A.colStart[j]; k < p.A.colStart[j + 1]; ++k)
            g[p.A.rowIndex[k]] -= p.A.values[k] * z.side;
        if (z.lower == -infiniteBound && z.upper == infiniteBound) continue;
        for (std::int64_t k = p.A.colStart[j]; k < p.A.colStart[j + 1]; ++k) {
            row.push_back(c.m);
            col.push_back(p.A.rowIndex[k]);
            value.push_back(p.A.values[k]);
        }
        // (A'y)_j = -z_j.
        c.l.push_back(-z.upper);
        c.u.push_back(-z.lower);
        ++c.m;
    }
    // The support keeps at least half of y0's (normalised) margin.
    long double support = 0.0L;
    for (std::int64_t i = 0; i < p.m; ++i) {
        if (g[i] == 0.0 || (c.lb[i] == 0.0 && c.ub[i] == 0.0)) continue;
        support += static_cast<long double>(g[i]) * (y0[i] / size);
        row.push_back(c.m);
        col.push_back(i);
        value.push_back(g[i]);
    }
    c.l.push_back(-infiniteBound);
    c.u.push_back(static_cast<double>(0.5L * support));
    ++c.m;
    c.A = SparseMatrix::fromTriplets(c.m, c.n, row, col, value);
    std::vector<std::int64_t> diagonal(static_cast<std::size_t>(p.m));
    for (std::int64_t i = 0; i < p.m; ++i) diagonal[i] = i;
    c.P = SparseMatrix::fromTriplets(p.m, p.m, diagonal, diagonal, std::vector<double>(p.m, 1.0));
    return c;
}

}  // namespace dorvqp
