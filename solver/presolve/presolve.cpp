#include "presolve.h"

#include "column_singletons.h"
#include "doubleton_equations.h"
#include "dominated_columns.h"
#include "duplicate_columns.h"
#include "duplicate_rows.h"
#include "fixed_columns.h"
#include "forcing_rows.h"
#include "implied_free_substitution.h"
#include "implied_redundant_rows.h"
#include "singleton_rows.h"

namespace dorvqp {
namespace {

using Pass = bool (*)(Reducer&);

// Cheap passes, each one sweep over the problem, repeated while they find
// something: a reduction often makes others possible (a fixed column empties
// a row, a forcing row fixes the next row's variables). The duplicates need
// a hash of every row or column, and the rows that other rows' implied bounds
// make redundant two sweeps of A: they run when the cheap passes are done.
constexpr Pass kCheapPasses[] = {emptyRows,        singletonRows,    fixedColumns,       emptyColumns,
                                 forcingAndRedundantRows, columnSingletons, doubletonEquations, impliedFreeSubstitutions,
                                 dominatedColumns};
constexpr Pass kHashingPasses[] = {impliedRedundantRows, duplicateRows, duplicateColumns};
constexpr int kMaxRounds = 100;

// Runs the passes, false when none changed anything or the round must end.
bool runPasses(const Pass* begin, const Pass* end, Reducer& reducer, const RunControl& control, bool& stop) {
    bool changed = false;
    for (const Pass* pass = begin; pass != end && !stop; ++pass) {
        changed = (*pass)(reducer) || changed;
        stop = reducer.finding.has_value() || control.mustStop();
    }
    return changed;
}

}  // namespace

std::string Presolved::summary() const {
    const std::pair<const char*, std::int64_t> items[] = {
        {"empty rows", counts.emptyRows},
        {"singleton rows", counts.singletonRows},
        {"redundant rows", counts.redundantRows},
        {"redundant sides", counts.redundantSides},
        {"forcing rows", counts.forcingRows},
        {"duplicate rows", counts.duplicateRows},
        {"rows redundant by implied bounds", counts.impliedRedundantRows},
        {"sides redundant by implied bounds", counts.impliedRedundantSides},
        {"doubleton equations", counts.doubletonEquations},
        {"fixed columns", counts.fixedColumns},
        {"empty columns", counts.emptyColumns},
        {"free column singletons", counts.freeColumnSingletons},
        {"implied free column singletons", counts.impliedFreeColumnSingletons},
        {"dominated columns", counts.dominatedColumns},
        {"duplicate columns", counts.duplicateColumns},
        {"implied free substitutions", counts.impliedFreeSubstitutions},
    };
    std::string s;
    for (const auto& [name, count] : items)
        if (count > 0) s += (s.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(count);
    return s.empty() ? "nothing to reduce" : s;
}

Presolved presolve(const Problem& problem, const RunControl& control) {
    const double start = control.elapsed();
    WorkingProblem working(problem);
    Presolved out(problem.n, problem.m);
    out.nonzerosBefore = working.activeNonzeros();
    Reducer reducer{working, out.stack, out.counts, std::nullopt};
    bool stop = control.mustStop();
    for (int round = 0; round < kMaxRounds && !stop; ++round) {
        ++out.rounds;
        bool changed = runPasses(std::begin(kCheapPasses), std::end(kCheapPasses), reducer, control, stop);
        if (!changed && !stop)
            changed = runPasses(std::begin(kHashingPasses), std::end(kHashingPasses), reducer, control, stop);
        if (!changed) break;
        working.compact();
    }
    if (reducer.finding) {
        out.proof = std::move(reducer.finding->point);
        out.stack.undo(*out.proof, reducer.finding->records);
    } else {
        out.reduced = working.reduced(problem, out.rowOrigin, out.colOrigin);
    }
    out.seconds = control.elapsed() - start;
    return out;
}

}  // namespace dorvqp
