#include "elastic.h"

namespace dorvqp {

Problem elasticProblem(const Problem& p) {
    Problem e;
    e.name = p.name.empty() ? "elastic" : p.name + " (elastic)";
    e.m = p.m;
    std::vector<std::int64_t> row, col;
    std::vector<double> value;
    for (std::int64_t j = 0; j < p.n; ++j)
        for (std::int64_t k = p.A.colStart[j]; k < p.A.colStart[j + 1]; ++k) {
            row.push_back(p.A.rowIndex[k]);
            col.push_back(j);
            value.push_back(p.A.values[k]);
        }
    std::int64_t n = p.n;
    // p_i raises a row toward its lower side, n_i lowers it toward its upper.
    for (std::int64_t i = 0; i < p.m; ++i) {
        if (isFiniteBound(p.l[i])) row.push_back(i), col.push_back(n++), value.push_back(1.0);
        if (isFiniteBound(p.u[i])) row.push_back(i), col.push_back(n++), value.push_back(-1.0);
    }
    e.n = n;
    e.A = SparseMatrix::fromTriplets(p.m, n, row, col, value);
    e.P = SparseMatrix::fromTriplets(n, n, {}, {}, {});
    e.l = p.l;
    e.u = p.u;
    e.q.assign(n, 1.0);
    e.lb.assign(n, 0.0);
    e.ub.assign(n, infiniteBound);
    for (std::int64_t j = 0; j < p.n; ++j) {
        e.q[j] = 0.0;
        e.lb[j] = p.lb.empty() ? -infiniteBound : p.lb[j];
        e.ub[j] = p.ub.empty() ? infiniteBound : p.ub[j];
    }
    return e;
}

std::vector<double> farkasBoundMultipliers(const Problem& p, const std::vector<double>& y) {
    std::vector<double> z(static_cast<std::size_t>(p.n), 0.0);
    for (std::int64_t j = 0; j < p.n; ++j) {
        long double aty = 0.0L;
        for (std::int64_t k = p.A.colStart[j]; k < p.A.colStart[j + 1]; ++k)
            aty += static_cast<long double>(p.A.values[k]) * y[p.A.rowIndex[k]];
        const double v = -static_cast<double>(aty);
        const bool lower = !p.lb.empty() && isFiniteBound(p.lb[j]), upper = !p.ub.empty() && isFiniteBound(p.ub[j]);
        if ((v > 0.0 && upper) || (v < 0.0 && lower)) z[j] = v;
    }
    return z;
}

}  // namespace dorvqp
