/*
 * Folds rows that are multiples of another into that row by tightening its sides, and hands the
 * multiplier back on undo. The pass groups the parallel rows and merges each multiple into its
 * group's first row, whose sides may already come from an earlier merge. Sides that clearly
 * contradict each other yield an infeasibility certificate, which ends the pass.
 */
#include "duplicate_rows.h"

#include <algorithm>
#include <vector>

#include "parallel_lists.h"

namespace dorvqp {

void DuplicateRowUndo::undo(PostsolvePoint& point) const {
    if (point.kind == Vectors::direction) return;
    const double w = point.y[i_];
    if ((w > 0.0 && upperFromK_) || (w < 0.0 && lowerFromK_)) {
        // Dividing by the ratio keeps the rows' contribution to every dual equation: ratio a_i
        // times w / ratio is a_i w.
        point.y[k_] = w / ratio_;
        point.y[i_] = 0.0;
    }
}

namespace {

// Row k (= ratio x row i) into row i; false when its sides cannot be carried
// over cleanly (the solver decides).
bool merge(Reducer& reducer, std::int64_t i, std::int64_t k, double ratio) {
    WorkingProblem& p = reducer.problem;
    if (!moderateRatio(ratio)) return false;
    // Dividing by a negative ratio swaps the sides: [-8, 6] with ratio -2 becomes [-3, 4].
    const long double lk = (ratio > 0 ? p.l(k) : p.u(k)) / ratio, uk = (ratio > 0 ? p.u(k) : p.l(k)) / ratio;
    const bool lowerFromK = lk > p.l(i), upperFromK = uk < p.u(i);
    if ((lowerFromK && std::fabs(lk) > kMaxBound) || (upperFromK && std::fabs(uk) > kMaxBound)) return false;
    long double lo = lowerFromK ? lk : p.l(i), hi = upperFromK ? uk : p.u(i);
    if (lo > hi) {
        if (lowerFromK == upperFromK) return false;
        if (clearlyAbove(lo, hi)) {
            // The side from k against row i's own opposite side.
            Finding& f = reducer.find(Vectors::certificate);
            const double s = lowerFromK ? 1.0 : -1.0;  // row i's side: upper against k's lower
            // The two rows' coefficients cancel. With row i at most 3 and row k, twice row i, at
            // least 10, the weights 1 and -0.5 leave 0 <= 3 - 5.
            f.point.y[i] = s;
            f.point.y[k] = -s / ratio;
            return false;
        }
        if (!tie(lo, hi)) return false;
        // A tie becomes an equality at row i's own side.
        lo = hi = lowerFromK ? hi : lo;
    }
    p.setSides(i, lo, hi);
    reducer.stack.push<DuplicateRowUndo>(i, k, ratio, lowerFromK, upperFromK);
    p.removeRow(k);
    ++reducer.counts.duplicateRows;
    return true;
}

}  // namespace

bool duplicateRows(Reducer& reducer) {
    const WorkingProblem& p = reducer.problem;
    std::vector<std::vector<IndexValue>> rows;
    std::vector<std::int64_t> candidates;
    for (std::int64_t i = 0; i < p.m(); ++i)
        if (p.rowActive(i) && p.rowSize(i) >= 2) {
            rows.push_back(sortedRow(p, i));
            candidates.push_back(i);
        }
    bool changed = false;
    for (const ParallelGroup& g : parallelGroups(rows, candidates))
        for (const Multiple& k : g.multiples) {
            changed = merge(reducer, g.first, k.index, k.ratio) || changed;
            if (reducer.finding) return changed;
        }
    return changed;
}

}  // namespace dorvqp
