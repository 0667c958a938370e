#include "dominated_columns.h"

#include "fixed_columns.h"

namespace dorvqp {

bool dominatedColumns(Reducer& reducer) {
    WorkingProblem& p = reducer.problem;
    bool changed = false;
    for (std::int64_t j = 0; j < p.n(); ++j) {
        if (!p.colActive(j) || p.pSize(j) != 0 || p.lb(j) == p.ub(j)) continue;
        bool down = true, up = true;  // moving x_j that way keeps every row met
        p.forColumn(j, [&](std::int64_t i, double a, std::int64_t) {
            const bool hasL = std::isfinite(p.l(i)), hasU = std::isfinite(p.u(i));
            if (a > 0.0 ? hasL : hasU) down = false;
            if (a > 0.0 ? hasU : hasL) up = false;
        });
        const long double q = p.q(j);
        const bool toLower = down && q >= 0.0L, toUpper = up && q <= 0.0L;
        if (!toLower && !toUpper) continue;
        const double bound = toLower && std::isfinite(p.lb(j)) ? p.lb(j) : toUpper ? p.ub(j) : p.lb(j);
        if (!std::isfinite(bound)) {
            if (q == 0.0L) continue;
            reducer.find(Vectors::direction).point.x[j] = q > 0.0L ? -1.0 : 1.0;
            return changed;
        }
        fixColumn(reducer, j, bound, bound == p.lb(j) ? FixedSign::lower : FixedSign::upper);
        ++reducer.counts.dominatedColumns;
        changed = true;
    }
    return changed;
}

}  // namespace dorvqp
