/*
 * Removes columns whose value can be settled at once and restores their value and bound multiplier
 * later. One pass takes columns with equal bounds, the other minimises columns without row entries
 * over their bounds, and both go through the same fixing step, which other reductions can call
 * too. The undo computes the multiplier from the column's data as saved at the fixing, so it needs
 * the point's other values to be restored first.
 */
#include "fixed_columns.h"

#include <algorithm>

namespace dorvqp {

FixedColumnUndo::FixedColumnUndo(const WorkingProblem& problem, std::int64_t j, double value, FixedSign sign)
    : j_(j), value_(value), sign_(sign), cost_(problem.q(j)) {
    problem.forColumn(j, [&](std::int64_t i, double a, std::int64_t) { column_.push_back({i, a}); });
    problem.forP(j, [&](std::int64_t k, double v) { p_.push_back({k, v}); });
}

void FixedColumnUndo::undo(PostsolvePoint& point) const {
    if (point.kind == Vectors::direction) {
        point.x[j_] = 0.0;
        return;
    }
    long double dual = 0.0L;
    if (point.kind == Vectors::solution) {
        // Set before the sum over P, whose diagonal term reads x_j itself.
        point.x[j_] = value_;
        dual = cost_;
        for (const IndexValue& e : p_) dual += static_cast<long double>(e.value) * point.x[e.index];
    }
    for (const IndexValue& e : column_) dual += static_cast<long double>(e.value) * point.y[e.index];
    const double z = static_cast<double>(-dual);
    // A multiplier is at most zero at a lower bound and at least zero at an upper one.
    const bool wrongSign = (sign_ == FixedSign::lower && z > 0.0) || (sign_ == FixedSign::upper && z < 0.0) ||
                           sign_ == FixedSign::none;
    point.z[j_] = wrongSign ? 0.0 : z;
}

void fixColumn(Reducer& reducer, std::int64_t j, double value, FixedSign sign) {
    // The undo copies the column, its cost and its P entries, so it must be built before the
    // problem drops them.
    reducer.stack.push<FixedColumnUndo>(reducer.problem, j, value, sign);
    reducer.problem.fixColumn(j, value);
}

bool fixedColumns(Reducer& reducer) {
    WorkingProblem& p = reducer.problem;
    bool changed = false;
    for (std::int64_t j = 0; j < p.n(); ++j) {
        if (!p.colActive(j) || p.lb(j) != p.ub(j)) continue;
        fixColumn(reducer, j, p.lb(j), FixedSign::either);
        ++reducer.counts.fixedColumns;
        changed = true;
    }
    return changed;
}

bool emptyColumns(Reducer& reducer) {
    WorkingProblem& p = reducer.problem;
    bool changed = false;
    for (std::int64_t j = 0; j < p.n(); ++j) {
        if (!p.colActive(j) || p.colSize(j) != 0) continue;
        double diagonal = 0.0;
        bool coupled = false;
        p.forP(j, [&](std::int64_t k, double v) {
            if (k == j) diagonal = v;
            else coupled = true;
        });
        // A coupled column cannot be minimised alone, and with a negative diagonal the stationary
        // point is no minimum.
        if (coupled || diagonal < 0.0) continue;
        const double q = static_cast<double>(p.q(j)), lo = p.lb(j), hi = p.ub(j);
        double value = 0.0;
        if (diagonal > 0.0) {
            value = -q / diagonal;
        } else if ((q > 0.0 && !std::isfinite(lo)) || (q < 0.0 && !std::isfinite(hi))) {
            // The cost falls without end along the column.
            reducer.find(Vectors::direction).point.x[j] = q > 0.0 ? -1.0 : 1.0;
            return changed;
        } else {
            value = q > 0.0 ? lo : q < 0.0 ? hi : 0.0;
        }
        // With q = -6, diagonal 2 and bounds [0, 2], the free minimiser 3 is cut back to 2, the
        // upper bound. A zero cost takes the point nearest zero.
        value = std::clamp(value, lo, hi);
        // Exact comparison works because the clamp returns the bound itself.
        const FixedSign sign = value == lo ? FixedSign::lower : value == hi ? FixedSign::upper : FixedSign::none;
        fixColumn(reducer, j, value, lo == hi ? FixedSign::either : sign);
        ++reducer.counts.emptyColumns;
        changed = true;
    }
    return changed;
}

}  // namespace dorvqp
