/*
 * Removes a variable from rows and cost by replacing it with its defining equation; the column and
 * its defining row stay in the problem, untouched here.
 */
#include "substitution.h"

#include <algorithm>
#include <cmath>

namespace dorvqp {

void substitute(WorkingProblem& p, const std::vector<IndexValue>& columnJ, long double beta,
                const std::vector<SubstitutionTerm>& terms, long double cost, std::vector<std::int64_t>& entryOfRow) {
    for (const IndexValue& e : columnJ) {
        const long double shift = e.value * beta;
        p.setSides(e.index, p.l(e.index) - shift, p.u(e.index) - shift);
    }
    for (const SubstitutionTerm& term : terms) {
        p.forColumn(term.k, [&](std::int64_t r, double, std::int64_t e) { entryOfRow[r] = e; });
        for (const IndexValue& e : columnJ) {
            const double delta = static_cast<double>(-e.value * term.t);
            const std::int64_t at = entryOfRow[e.index];
            const double before = at >= 0 ? p.entryValue(at) : 0.0;
            p.addToEntry(e.index, term.k, at, delta, 1e-12 * std::max(std::fabs(before), std::fabs(delta)));
        }
        p.forColumn(term.k, [&](std::int64_t r, double, std::int64_t) { entryOfRow[r] = -1; });
        // Entries that cancelled in addToEntry are dead, so forColumn above skips them; their rows
        // all lie in columnJ, and this loop clears what would otherwise point the next term at a
        // wrong entry.
        for (const IndexValue& e : columnJ) entryOfRow[e.index] = -1;
        p.addCost(term.k, -cost * term.t);
    }
    p.addConstant(cost * beta);
}

}  // namespace dorvqp
