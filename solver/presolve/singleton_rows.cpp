/*
 * Removes rows without entries and turns rows with one entry into bounds on their variable. Both
 * passes sweep the active rows once and stop at the first clear contradiction, leaving its
 * certificate in reducer.finding. A singleton row also leaves a record that can hand its
 * multiplier back.
 */
#include "singleton_rows.h"

#include <algorithm>

namespace dorvqp {
namespace {

double signOf(double v) { return v > 0.0 ? 1.0 : -1.0; }

}  // namespace

// A nonzero z on a bound that came from the row belongs to the row: z = 6 with a = 2 becomes y =
// 3, and a y + z is still 6.
void SingletonRowUndo::undo(PostsolvePoint& point) const {
    if (point.kind == Vectors::direction) return;
    const double z = point.z[j_];
    if ((z > 0.0 && upperFromRow_) || (z < 0.0 && lowerFromRow_)) {
        point.y[i_] = z / a_;
        point.z[j_] = 0.0;
    }
}

bool emptyRows(Reducer& reducer) {
    WorkingProblem& p = reducer.problem;
    bool changed = false;
    for (std::int64_t i = 0; i < p.m(); ++i) {
        if (!p.rowActive(i) || p.rowSize(i) != 0) continue;
        const long double lo = p.l(i), hi = p.u(i);
        if (clearlyAbove(lo, 0.0L) || clearlyAbove(0.0L, hi)) {
            // 0 = a_i'x outside [l, u]: the row's multiplier alone proves it.
            reducer.find(Vectors::certificate).point.y[i] = lo > 0.0L ? -1.0 : 1.0;
            return changed;
        }
        // A lower side of 1e-8 is too small for a proof and too large for a tie, so the row stays.
        if ((lo > 0.0L && !tie(lo, 0.0L)) || (hi < 0.0L && !tie(hi, 0.0L))) continue;
        p.removeRow(i);
        ++reducer.counts.emptyRows;
        changed = true;
    }
    return changed;
}

bool singletonRows(Reducer& reducer) {
    WorkingProblem& p = reducer.problem;
    bool changed = false;
    for (std::int64_t i = 0; i < p.m(); ++i) {
        if (!p.rowActive(i) || p.rowSize(i) != 1) continue;
        std::int64_t j = -1;
        double a = 0.0;
        p.forRow(i, [&](std::int64_t col, double v, std::int64_t) { j = col, a = v; });
        // A negative a swaps the sides: -2x in [-6, 4] gives x in [-2, 3].
        const long double loSide = a > 0.0 ? p.l(i) : p.u(i), hiSide = a > 0.0 ? p.u(i) : p.l(i);
        const double rowLo = static_cast<double>(loSide / a), rowHi = static_cast<double>(hiSide / a);
        if ((std::isfinite(rowLo) && std::fabs(rowLo) > kMaxBound) ||
            (std::isfinite(rowHi) && std::fabs(rowHi) > kMaxBound))
            continue;
        // Strict comparisons leave the multiplier with the variable when its own bound is equally
        // tight.
        const bool lowerFromRow = rowLo > p.lb(j), upperFromRow = rowHi < p.ub(j);
        double lo = std::max(p.lb(j), rowLo), hi = std::min(p.ub(j), rowHi);
        if (lo > hi) {
            if (lowerFromRow == upperFromRow) continue;  // the row's own sides crossed by rounding
            if (clearlyAbove(lo, hi)) {
                // The row's side against the variable's own opposite bound.
                Finding& f = reducer.find(Vectors::certificate);
                // The signs make a y + z = 0: 2x >= 10 against x <= 3 gives y = -1, z = 2, and the
                // sides weighted by them sum to 6 - 10 = -4, below 0.
                const double s = lowerFromRow ? -signOf(a) : signOf(a);
                f.point.y[i] = s;
                f.point.z[j] = -a * s;
                return changed;
            }
            if (!tie(lo, hi)) continue;
            lo = hi = lowerFromRow ? hi : lo;  // the variable's own bound, the row met up to rounding
        }
        p.setBounds(j, lo, hi);
        reducer.stack.push<SingletonRowUndo>(i, j, a, lowerFromRow, upperFromRow);
        p.removeRow(i);
        ++reducer.counts.singletonRows;
        changed = true;
    }
    return changed;
}

}  // namespace dorvqp
