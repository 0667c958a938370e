#include "implied_free_substitution.h"

#include <algorithm>

#include "activity.h"
#include "substitution.h"

namespace dorvqp {

template <>
void ImpliedFreeSubstitutionUndo::undo(PostsolvePoint& point) const {
    auto rowRest = [&] {
        long double rest = 0.0L;
        for (const IndexValue& e : d_.rowI) rest += static_cast<long double>(e.value) * point.x[e.index];
        return rest;
    };
    if (point.kind == Vectors::direction) {
        point.x[d_.j] = static_cast<double>(-rowRest() / d_.aj);
        return;
    }
    // A certificate has no x and no cost.
    long double dual = point.kind == Vectors::solution ? d_.costJ : 0.0L;
    for (const IndexValue& e : d_.columnJ) dual += static_cast<long double>(e.value) * point.y[e.index];
    if (point.kind == Vectors::solution) point.x[d_.j] = static_cast<double>((d_.b - rowRest()) / d_.aj);
    point.y[d_.i] = static_cast<double>(-dual / d_.aj);
    point.z[d_.j] = 0.0;
}

namespace {

// Substituting a column of c entries out of a row of r adds at most
// (r - 1)(c - 1) entries and takes r + c - 1: A must not grow.
bool shrinks(std::int64_t r, std::int64_t c) { return (r - 1) * (c - 1) <= r + c - 1; }

// The column of equality row i to substitute: linear, implied free, with
// the row's largest entry (so that no entry grows: larger ratios spread the
// rows' scales and cost pivoting in the factorisations), the shortest such;
// -1 when none.
std::int64_t choose(const WorkingProblem& p, std::int64_t i, double& aj) {
    const Activity act = rowActivity(p, i);
    double largest = 0.0;
    p.forRow(i, [&](std::int64_t, double a, std::int64_t) { largest = std::max(largest, std::fabs(a)); });
    std::int64_t chosen = -1;
    p.forRow(i, [&](std::int64_t j, double a, std::int64_t) {
        if (p.pSize(j) != 0 || p.colSize(j) < 2 || !shrinks(p.rowSize(i), p.colSize(j))) return;
        if (chosen >= 0 && p.colSize(j) >= p.colSize(chosen)) return;
        if (largest > std::fabs(a) || !impliedFree(p, i, j, a, act)) return;
        chosen = j, aj = a;
    });
    return chosen;
}

}  // namespace

bool impliedFreeSubstitutions(Reducer& reducer) {
    WorkingProblem& p = reducer.problem;
    // LPs only: on QPs the substituted rows made the Newton matrices dearer
    // (QPILOTNO 1.4x the time in as many iterations) or the iterations more
    // (QSHELL 31 -> 35).
    if (p.quadratic()) return false;
    bool changed = false;
    std::vector<std::int64_t> entryOfRow(p.m(), -1);  // one column's entries by row
    for (std::int64_t i = 0; i < p.m(); ++i) {
        if (!p.rowActive(i) || p.rowSize(i) < 3 || p.l(i) != p.u(i)) continue;
        double aj = 0.0;
        const std::int64_t j = choose(p, i, aj);
        if (j < 0) continue;
        ImpliedFreeSubstitutionUndo::Data data{i, j, aj, p.l(i), p.q(j), {}, {}};
        p.forRow(i, [&](std::int64_t k, double a, std::int64_t) {
            if (k != j) data.rowI.push_back({k, a});
        });
        p.forColumn(j, [&](std::int64_t r, double v, std::int64_t) {
            if (r != i) data.columnJ.push_back({r, v});
        });
        std::vector<SubstitutionTerm> terms;
        for (const IndexValue& k : data.rowI) terms.push_back({k.index, static_cast<long double>(k.value) / aj});
        substitute(p, data.columnJ, data.b / aj, terms, data.costJ, entryOfRow);
        reducer.stack.push<ImpliedFreeSubstitutionUndo>(std::move(data));
        p.removeRow(i);
        p.removeColumn(j);
        ++reducer.counts.impliedFreeSubstitutions;
        changed = true;
    }
    return changed;
}

}  // namespace dorvqp
