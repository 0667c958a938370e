#include "activity.h"

#include <cmath>

#include "reducer.h"

namespace dorvqp {

long double Activity::lower() const { return leastInfinite > 0 ? -HUGE_VALL : least; }
long double Activity::upper() const { return mostInfinite > 0 ? HUGE_VALL : most; }

Activity rowActivity(const WorkingProblem& p, std::int64_t i) {
    Activity act;
    p.forRow(i, [&](std::int64_t j, double a, std::int64_t) {
        const double low = a > 0.0 ? p.lb(j) : p.ub(j), high = a > 0.0 ? p.ub(j) : p.lb(j);
        if (std::isfinite(low)) act.least += static_cast<long double>(a) * low;
        else ++act.leastInfinite;
        if (std::isfinite(high)) act.most += static_cast<long double>(a) * high;
        else ++act.mostInfinite;
    });
    return act;
}

ImpliedBounds impliedBounds(const WorkingProblem& p, std::int64_t i, std::int64_t j, double a,
                            const Activity& act) {
    // The others' least and greatest sums: the row's without j's own term.
    const double low = a > 0.0 ? p.lb(j) : p.ub(j), high = a > 0.0 ? p.ub(j) : p.lb(j);
    long double othersLeast = -HUGE_VALL, othersMost = HUGE_VALL;
    if (act.leastInfinite == 0) othersLeast = act.least - static_cast<long double>(a) * low;
    else if (act.leastInfinite == 1 && !std::isfinite(low)) othersLeast = act.least;
    if (act.mostInfinite == 0) othersMost = act.most - static_cast<long double>(a) * high;
    else if (act.mostInfinite == 1 && !std::isfinite(high)) othersMost = act.most;
    // l <= a x_j + others <= u.
    const long double l = p.l(i), u = p.u(i);
    const long double fromL = std::isfinite(l) && std::isfinite(othersMost) ? (l - othersMost) / a : -HUGE_VALL;
    const long double fromU = std::isfinite(u) && std::isfinite(othersLeast) ? (u - othersLeast) / a : HUGE_VALL;
    ImpliedBounds b;
    if (a > 0.0) {
        b.lower = fromL;
        b.upper = fromU;
    } else {
        b.lower = std::isfinite(fromU) ? fromU : -HUGE_VALL;
        b.upper = std::isfinite(fromL) ? fromL : HUGE_VALL;
    }
    return b;
}

bool impliedFree(const WorkingProblem& p, std::int64_t i, std::int64_t j, double a, const Activity& activity) {
    const ImpliedBounds b = impliedBounds(p, i, j, a, activity);
    auto within = [](long double implied, double bound, bool lower) {
        return !std::isfinite(bound) ||
               (std::isfinite(implied) && ((lower ? implied >= bound : implied <= bound) || tie(implied, bound)));
    };
    return within(b.lower, p.lb(j), true) && within(b.upper, p.ub(j), false);
}

}  // namespace dorvqp
