#include "forcing_rows.h"

#include <algorithm>

#include "activity.h"
#include "fixed_columns.h"

namespace dorvqp {

void ForcingRowUndo::undo(PostsolvePoint& point) const {
    if (point.kind == Vectors::direction) return;
    // z_j - a_j y has the sign of the bound x_j sits at when y is beyond
    // every z_j / a_j on the side's sign.
    double y = 0.0;
    for (const Variable& v : variables_) {
        if (!v.atOneBound) continue;
        const double limit = point.z[v.j] / v.a;
        y = side_ > 0 ? std::max(y, limit) : std::min(y, limit);
    }
    point.y[i_] = y;
    for (const Variable& v : variables_) {
        const double z = static_cast<double>(point.z[v.j] - static_cast<long double>(v.a) * y);
        // Rounding may leave a bound multiplier a hair on the wrong side.
        const bool atLower = (v.a > 0.0) == (side_ > 0);
        point.z[v.j] = v.atOneBound && (atLower ? z > 0.0 : z < 0.0) ? 0.0 : z;
    }
}

namespace {

// Row i at side (+1 upper) that the variables' least (greatest) values meet:
// each is fixed at that bound.
void forceRow(Reducer& reducer, std::int64_t i, int side) {
    WorkingProblem& p = reducer.problem;
    std::vector<ForcingRowUndo::Variable> variables;
    std::vector<std::pair<std::int64_t, double>> fixes;
    p.forRow(i, [&](std::int64_t j, double a, std::int64_t) {
        const bool toLower = (a > 0.0) == (side > 0);
        variables.push_back({j, a, p.lb(j) != p.ub(j)});
        fixes.emplace_back(j, toLower ? p.lb(j) : p.ub(j));
    });
    reducer.stack.push<ForcingRowUndo>(i, side, std::move(variables));
    p.removeRow(i);
    for (const auto& [j, value] : fixes) fixColumn(reducer, j, value, FixedSign::either);
}

// The row's side against the bounds' extreme on that side: every variable
// pushed to the bound that extreme takes.
void infeasibleRow(Reducer& reducer, std::int64_t i, int side) {
    const WorkingProblem& p = reducer.problem;
    Finding& f = reducer.find(Vectors::certificate);
    f.point.y[i] = side;
    p.forRow(i, [&](std::int64_t j, double a, std::int64_t) { f.point.z[j] = -side * a; });
}

}  // namespace

bool forcingAndRedundantRows(Reducer& reducer) {
    WorkingProblem& p = reducer.problem;
    bool changed = false;
    for (std::int64_t i = 0; i < p.m(); ++i) {
        if (!p.rowActive(i) || p.rowSize(i) < 2) continue;
        const Activity act = rowActivity(p, i);
        const long double l = p.l(i), u = p.u(i), least = act.lower(), most = act.upper();
        const bool hasL = std::isfinite(l), hasU = std::isfinite(u);
        if ((hasU && std::isfinite(least) && clearlyAbove(least, u)) ||
            (hasL && std::isfinite(most) && clearlyAbove(l, most))) {
            infeasibleRow(reducer, i, hasU && std::isfinite(least) && least > u ? 1 : -1);
            return changed;
        }
        const int forcing = hasU && std::isfinite(least) && tie(least, u)  ? 1
                            : hasL && std::isfinite(most) && tie(most, l) ? -1
                                                                          : 0;
        if (forcing != 0) {
            forceRow(reducer, i, forcing);
            ++reducer.counts.forcingRows;
            changed = true;
            continue;
        }
        const bool lowerMet = !hasL || least >= l, upperMet = !hasU || most <= u;
        if (lowerMet && upperMet) {
            p.removeRow(i);
            ++reducer.counts.redundantRows;
            changed = true;
        } else if ((lowerMet && hasL) || (upperMet && hasU)) {
            p.setSides(i, lowerMet ? -HUGE_VALL : l, upperMet ? HUGE_VALL : u);
            ++reducer.counts.redundantSides;
            changed = true;
        }
    }
    return changed;
}

}  // namespace dorvqp
