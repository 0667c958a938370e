/*
 * Eliminates one column of a two-entry equality row and can put it back afterwards. The pass picks
 * the column to drop, turns its bounds into bounds of the kept one, substitutes it out of its
 * other rows and only then removes row and column. What the removals lose goes onto the reducer's
 * stack, from which the undo rebuilds x_j and settles the multipliers of the row and both bounds.
 */
#include "doubleton_equations.h"

#include <algorithm>

#include "substitution.h"

namespace dorvqp {

template <>
void DoubletonUndo::undo(PostsolvePoint& point) const {
    // A direction leaves the row's value unchanged, so b drops out.
    if (point.kind == Vectors::direction) {
        point.x[d_.j] = -d_.ak * point.x[d_.k] / d_.aj;
        return;
    }
    // The part of x_j's dual equation without row i. The other rows' multipliers must already be
    // in the point; a cost enters only for a solution.
    long double dual = point.kind == Vectors::solution ? d_.costJ : 0.0L;
    for (const IndexValue& e : d_.columnJ) dual += static_cast<long double>(e.value) * point.y[e.index];
    if (point.kind == Vectors::solution)
        point.x[d_.j] = static_cast<double>((d_.b - static_cast<long double>(d_.ak) * point.x[d_.k]) / d_.aj);
    const double zk = point.z[d_.k];
    // A positive z_k pushes on the upper bound, a negative one on the lower. If that bound came
    // from x_j, z_k becomes zero and y_i takes it up; otherwise y_i closes x_j's equation alone
    // and z_k stands.
    if ((zk > 0.0 && d_.upperFromJ) || (zk < 0.0 && d_.lowerFromJ)) {
        const long double y = (zk - static_cast<long double>(d_.ak) / d_.aj * dual) / d_.ak;
        point.y[d_.i] = static_cast<double>(y);
        // -dual - aj y, written so that rounding keeps the side of x_k's bound.
        point.z[d_.j] = -d_.aj / d_.ak * zk;
        point.z[d_.k] = 0.0;
    } else {
        point.y[d_.i] = static_cast<double>(-dual / d_.aj);
        point.z[d_.j] = 0.0;
    }
}

namespace {

struct Pair {
    std::int64_t j, k;
    double aj, ak;
};

// The column to eliminate: one with a linear cost, the larger entry where
// both qualify; none when the ratio is too large.
bool choose(const WorkingProblem& p, std::int64_t i, Pair& pair) {
    std::int64_t col[2];
    double a[2];
    int n = 0;
    // The arrays hold two entries, so the caller must have checked the row's size.
    p.forRow(i, [&](std::int64_t j, double v, std::int64_t) { col[n] = j, a[n] = v, ++n; });
    const bool linear0 = p.pSize(col[0]) == 0, linear1 = p.pSize(col[1]) == 0;
    int e = -1;
    if (linear0 && linear1) e = std::fabs(a[0]) >= std::fabs(a[1]) ? 0 : 1;
    else if (linear0) e = 0;
    else if (linear1) e = 1;
    if (e < 0) return false;
    pair = {col[e], col[1 - e], a[e], a[1 - e]};
    return moderateRatio(pair.ak / pair.aj);
}

}  // namespace

bool doubletonEquations(Reducer& reducer) {
    WorkingProblem& p = reducer.problem;
    bool changed = false;
    std::vector<std::int64_t> entryOfRow(p.m(), -1);  // column k's entries by row
    for (std::int64_t i = 0; i < p.m(); ++i) {
        if (!p.rowActive(i) || p.rowSize(i) != 2 || p.l(i) != p.u(i)) continue;
        Pair d;
        if (!choose(p, i, d)) continue;
        // x_j = beta - t x_k.
        const long double b = p.l(i), t = static_cast<long double>(d.ak) / d.aj, beta = b / d.aj;
        long double lo = -HUGE_VALL, hi = HUGE_VALL;  // x_j's bounds as x_k's
        const double lbj = p.lb(d.j), ubj = p.ub(d.j);
        // With 4 x_j + 2 x_k = 8, beta is 2 and t is 0.5; x_j in [0, 1.5] gives x_k in [1, 4]. A
        // positive t turns x_j's upper bound into x_k's lower one, a negative t keeps the sides.
        const long double fromUb = std::isfinite(ubj) ? (beta - ubj) / t : (t > 0 ? -HUGE_VALL : HUGE_VALL);
        const long double fromLb = std::isfinite(lbj) ? (beta - lbj) / t : (t > 0 ? HUGE_VALL : -HUGE_VALL);
        lo = t > 0 ? fromUb : fromLb;
        hi = t > 0 ? fromLb : fromUb;
        const bool lowerFromJ = lo > p.lb(d.k), upperFromJ = hi < p.ub(d.k);
        if ((lowerFromJ && std::fabs(lo) > kMaxBound) || (upperFromJ && std::fabs(hi) > kMaxBound)) continue;
        double newLo = lowerFromJ ? static_cast<double>(lo) : p.lb(d.k);
        double newHi = upperFromJ ? static_cast<double>(hi) : p.ub(d.k);
        if (newLo > newHi) {
            // Bounds that cross by no more than a tie collapse onto x_k's own bound. Any other
            // crossing skips the row before anything has been changed.
            if (lowerFromJ == upperFromJ || !tie(newLo, newHi)) continue;  // the solver decides
            newLo = newHi = lowerFromJ ? newHi : newLo;
        }
        // Taken while row i and column j are still in the problem.
        DoubletonUndo::Data data{i, d.j, d.k, d.aj, d.ak, b, p.q(d.j), {}, lowerFromJ, upperFromJ};
        p.forColumn(d.j, [&](std::int64_t r, double v, std::int64_t) {
            if (r != i) data.columnJ.push_back({r, v});
        });
        // a_rj x_j = a_rj beta - a_rj t x_k in every other row of x_j.
        substitute(p, data.columnJ, beta, {{d.k, t}}, data.costJ, entryOfRow);
        p.setBounds(d.k, newLo, newHi);
        reducer.stack.push<DoubletonUndo>(std::move(data));
        p.removeRow(i);
        p.removeColumn(d.j);
        ++reducer.counts.doubletonEquations;
        changed = true;
    }
    return changed;
}

}  // namespace dorvqp
