#include "implied_redundant_rows.h"

#include <vector>

#include "activity.h"

namespace dorvqp {
namespace {

// A bound one row implies for a column, and that row (-1: none).
struct Implied {
    long double value;
    std::int64_t row = -1;
};

struct ColumnBounds {
    std::vector<Implied> lower, upper;
};

// The tightest bounds each column's rows imply, where tighter than its own.
ColumnBounds tightestImplied(const WorkingProblem& p) {
    ColumnBounds b{std::vector<Implied>(p.n(), {-HUGE_VALL}), std::vector<Implied>(p.n(), {HUGE_VALL})};
    for (std::int64_t j = 0; j < p.n(); ++j) {
        b.lower[j].value = p.lb(j);
        b.upper[j].value = p.ub(j);
    }
    for (std::int64_t i = 0; i < p.m(); ++i) {
        if (!p.rowActive(i) || p.rowSize(i) < 2) continue;
        const Activity act = rowActivity(p, i);
        p.forRow(i, [&](std::int64_t j, double a, std::int64_t) {
            const ImpliedBounds ib = impliedBounds(p, i, j, a, act);
            if (ib.lower > b.lower[j].value) b.lower[j] = {ib.lower, i};
            if (ib.upper < b.upper[j].value) b.upper[j] = {ib.upper, i};
        });
    }
    return b;
}

// Row i's least and greatest values over the columns' own bounds tightened
// by what the other rows imply, those whose sides are as they were when the
// bounds were read.
Activity tightenedActivity(const WorkingProblem& p, const ColumnBounds& b, const std::vector<char>& unchanged,
                           std::int64_t i) {
    auto bound = [&](const Implied& implied, double own) {
        return implied.row >= 0 && implied.row != i && unchanged[implied.row] ? implied.value
                                                                               : static_cast<long double>(own);
    };
    Activity act;
    p.forRow(i, [&](std::int64_t j, double a, std::int64_t) {
        const long double lo = bound(b.lower[j], p.lb(j)), hi = bound(b.upper[j], p.ub(j));
        const long double low = a > 0.0 ? lo : hi, high = a > 0.0 ? hi : lo;
        if (std::isfinite(low)) act.least += static_cast<long double>(a) * low;
        else ++act.leastInfinite;
        if (std::isfinite(high)) act.most += static_cast<long double>(a) * high;
        else ++act.mostInfinite;
    });
    return act;
}

}  // namespace

bool impliedRedundantRows(Reducer& reducer) {
    WorkingProblem& p = reducer.problem;
    // LPs only: on a QP the rows dropped this way changed which multipliers
    // the end game reaches (QSIERRA's stalled at a dual residual of 2.6e-8).
    if (p.quadratic()) return false;
    const ColumnBounds bounds = tightestImplied(p);
    std::vector<char> unchanged(p.m(), 1);
    bool changed = false;
    for (std::int64_t i = 0; i < p.m(); ++i) {
        if (!p.rowActive(i) || p.rowSize(i) < 2) continue;
        const long double l = p.l(i), u = p.u(i);
        const bool hasL = std::isfinite(l), hasU = std::isfinite(u);
        if (!hasL && !hasU) continue;
        const Activity act = tightenedActivity(p, bounds, unchanged, i);
        // A margin no rounding of the implied bounds explains: the dropped
        // side stays met by a point that meets the others to tolerance.
        const bool lowerMet = !hasL || (act.leastInfinite == 0 && clearlyAbove(act.least, l));
        const bool upperMet = !hasU || (act.mostInfinite == 0 && clearlyAbove(u, act.most));
        if (!(lowerMet && hasL) && !(upperMet && hasU)) continue;
        unchanged[i] = 0;
        changed = true;
        if (lowerMet && upperMet) {
            p.removeRow(i);
            ++reducer.counts.impliedRedundantRows;
        } else {
            p.setSides(i, lowerMet ? -HUGE_VALL : l, upperMet ? HUGE_VALL : u);
            ++reducer.counts.impliedRedundantSides;
        }
    }
    return changed;
}

}  // namespace dorvqp
