#include "column_singletons.h"

#include <algorithm>
#include <vector>

#include "activity.h"

namespace dorvqp {

void ColumnSingletonUndo::undo(PostsolvePoint& point) const {
    if (point.kind == Vectors::certificate) return;  // y_i = z_j = 0: the column holds no bound
    long double rest = 0.0L;
    for (const IndexValue& e : others_) rest += static_cast<long double>(e.value) * point.x[e.index];
    if (point.kind == Vectors::direction) {
        point.x[j_] = static_cast<double>(-rest / a_);  // the row unmoved
        return;
    }
    const long double side = std::clamp(rest, lo_, hi_);
    point.x[j_] = static_cast<double>((side - rest) / a_);
    point.y[i_] = static_cast<double>(-cost_ / a_);
    point.z[j_] = 0.0;
}

bool columnSingletons(Reducer& reducer) {
    WorkingProblem& p = reducer.problem;
    bool changed = false;
    // Each row's activity once per pass: a row of n singletons (a knapsack's
    // one dense row) would otherwise cost n^2. Nothing in the pass changes
    // a bound, and a row that is reduced leaves with its columns.
    std::vector<Activity> activity(static_cast<std::size_t>(p.m()));
    std::vector<char> measured(static_cast<std::size_t>(p.m()), 0);
    auto activityOf = [&](std::int64_t i) -> const Activity& {
        if (!measured[i]) activity[i] = rowActivity(p, i), measured[i] = 1;
        return activity[i];
    };
    for (std::int64_t j = 0; j < p.n(); ++j) {
        if (!p.colActive(j) || p.colSize(j) != 1 || p.pSize(j) != 0) continue;
        std::int64_t i = -1;
        double a = 0.0;
        p.forColumn(j, [&](std::int64_t row, double v, std::int64_t) { i = row, a = v; });
        if (p.rowSize(i) < 2) continue;
        const bool free = !std::isfinite(p.lb(j)) && !std::isfinite(p.ub(j));
        if (!free && !impliedFree(p, i, j, a, activityOf(i))) continue;
        std::vector<IndexValue> others;
        double largest = 0.0;
        p.forRow(i, [&](std::int64_t k, double v, std::int64_t) {
            if (k == j) return;
            others.push_back({k, v});
            largest = std::max(largest, std::fabs(v));
        });
        if (largest > kMaxRatio * std::fabs(a)) continue;
        const long double cost = p.q(j), c = cost / a, l = p.l(i), u = p.u(i);
        // Where the cost pushes the row: down for c > 0, up for c < 0.
        long double lo = l, hi = u;
        if (c > 0.0L) hi = lo;
        if (c < 0.0L) lo = hi;
        if (c != 0.0L && !std::isfinite(lo)) {
            // Nothing holds the row on that side: the cost falls without end.
            reducer.find(Vectors::direction).point.x[j] = static_cast<double>((c > 0.0L ? -1.0L : 1.0L) / a);
            return changed;
        }
        for (const IndexValue& e : others) p.addCost(e.index, -c * e.value);
        if (c != 0.0L) p.addConstant(c * lo);
        reducer.stack.push<ColumnSingletonUndo>(i, j, a, cost, std::move(others), lo, hi);
        p.removeRow(i);
        p.removeColumn(j);
        ++(free ? reducer.counts.freeColumnSingletons : reducer.counts.impliedFreeColumnSingletons);
        changed = true;
    }
    return changed;
}

}  // namespace dorvqp
