/*
 * Merges columns that are multiples of each other in the rows and in the cost, and splits the
 * merged value again on undo. The pass collects the columns without quadratic terms, groups the
 * parallel ones and folds each multiple into its group's first column, which then stands for the
 * sum. Each merge records both columns' bounds as they were just before it, so several merges into
 * one column must be undone last first.
 */
#include "duplicate_columns.h"

#include <algorithm>
#include <vector>

#include "parallel_lists.h"

namespace dorvqp {

template <>
void DuplicateColumnUndo::undo(PostsolvePoint& point) const {
    const double sum = point.x.empty() ? 0.0 : point.x[d_.j];
    if (point.kind == Vectors::direction) {
        // Along the column whose bound leaves that way open.
        const bool openJ = sum > 0.0 ? !std::isfinite(d_.ubj) : !std::isfinite(d_.lbj);
        point.x[d_.j] = openJ ? sum : 0.0;
        point.x[d_.k] = openJ ? 0.0 : sum / d_.ratio;
        return;
    }
    if (point.kind == Vectors::solution) {
        // x_k where it would rest with nothing pushing it, unless x_j's
        // bounds cannot take the rest.
        const double restK = std::clamp(0.0, d_.lbk, d_.ubk);
        // With ratio 2, x_j in [0, 3], x_k in [0, 5] and a sum of 7, x_j takes 3 and x_k the
        // remaining 4 / 2 = 2.
        const double xj = std::clamp(sum - d_.ratio * restK, d_.lbj, d_.ubj);
        point.x[d_.j] = xj;
        point.x[d_.k] = std::clamp((sum - xj) / d_.ratio, d_.lbk, d_.ubk);
    }
    point.z[d_.k] = d_.ratio * point.z[d_.j];
}

namespace {

long double sumBound(double a, double b) {
    return std::isfinite(a) && std::isfinite(b) ? static_cast<long double>(a) + b : (a + b);
}

bool merge(Reducer& reducer, std::int64_t j, std::int64_t k, double ratio) {
    WorkingProblem& p = reducer.problem;
    if (!moderateRatio(ratio)) return false;
    const long double qj = p.q(j), qk = p.q(k);
    // Both costs zero passes, as the test is strict.
    if (std::fabs(qk - ratio * qj) > 4e-16L * std::max(std::fabs(qk), std::fabs(ratio * qj))) return false;
    DuplicateColumnUndo::Data d{j, k, ratio, p.lb(j), p.ub(j), p.lb(k), p.ub(k)};
    // x_j + ratio x_k over the bounds.
    const double lowK = ratio > 0 ? d.lbk : d.ubk, highK = ratio > 0 ? d.ubk : d.lbk;
    // A negative ratio swaps x_k's ends: x_j in [0, 2] and x_k in [1, 4] with ratio -1 give [-4,
    // 1].
    const long double lo = sumBound(d.lbj, ratio * lowK), hi = sumBound(d.ubj, ratio * highK);
    if ((std::isfinite(lo) && std::fabs(lo) > kMaxBound) || (std::isfinite(hi) && std::fabs(hi) > kMaxBound))
        return false;
    p.setBounds(j, static_cast<double>(lo), static_cast<double>(hi));
    reducer.stack.push<DuplicateColumnUndo>(d);
    p.removeColumn(k);
    ++reducer.counts.duplicateColumns;
    return true;
}

}  // namespace

bool duplicateColumns(Reducer& reducer) {
    const WorkingProblem& p = reducer.problem;
    std::vector<std::vector<IndexValue>> cols;
    std::vector<std::int64_t> candidates;
    for (std::int64_t j = 0; j < p.n(); ++j)
        if (p.colActive(j) && p.colSize(j) >= 1 && p.pSize(j) == 0) {
            cols.push_back(sortedColumn(p, j));
            candidates.push_back(j);
        }
    bool changed = false;
    // The merge stands before the "or" so that it runs even when something has changed already.
    for (const ParallelGroup& g : parallelGroups(cols, candidates))
        for (const Multiple& k : g.multiples) changed = merge(reducer, g.first, k.index, k.ratio) || changed;
    return changed;
}

}  // namespace dorvqp
