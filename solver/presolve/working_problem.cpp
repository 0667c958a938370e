/*
 * Keeps a quadratic problem in a form that shrinks in place. The constructor copies the normal
 * form into an entry pool with row and column lists, counters and active flags; the removals,
 * fixColumn and addToEntry then edit these together, so that the sizes always count live entries.
 * Entry numbers stay valid throughout, since the pool only grows and removal merely clears a flag.
 * Once the reductions are done, reduced renumbers what is still active and restores the
 * objective's sense.
 */
#include "working_problem.h"

#include <cmath>

#include "qp_data.h"

namespace dorvqp {
namespace {

double bound(double b) { return isFiniteBound(b) ? b : (b > 0.0 ? HUGE_VAL : -HUGE_VAL); }

}  // namespace

WorkingProblem::WorkingProblem(const Problem& problem) {
    const QpData data = normalise(problem);
    n_ = problem.n;
    m_ = problem.m;
    negated_ = data.negated;
    rowEntries_.resize(m_);
    colEntries_.resize(n_);
    rowSize_.assign(m_, 0);
    colSize_.assign(n_, 0);
    // bound rows, explicit zeros
    const auto kept = [&](std::size_t k) { return data.A.row[k] < m_ && data.A.value[k] != 0.0; };
    // Each list sized once: grown entry by entry, the lists of a large
    // problem cost more allocations than the passes that use them.
    for (std::size_t k = 0; k < data.A.size(); ++k)
        if (kept(k)) ++rowSize_[data.A.row[k]], ++colSize_[data.A.col[k]];
    for (std::int64_t i = 0; i < m_; ++i) rowEntries_[i].reserve(static_cast<std::size_t>(rowSize_[i]));
    for (std::int64_t j = 0; j < n_; ++j) colEntries_[j].reserve(static_cast<std::size_t>(colSize_[j]));
    entryRow_.reserve(data.A.size());
    entryCol_.reserve(data.A.size());
    entryValue_.reserve(data.A.size());
    alive_.reserve(data.A.size());
    for (std::size_t k = 0; k < data.A.size(); ++k) {
        const std::int64_t i = data.A.row[k], j = data.A.col[k];
        if (!kept(k)) continue;
        const auto e = static_cast<std::int64_t>(entryValue_.size());
        entryRow_.push_back(i);
        entryCol_.push_back(j);
        entryValue_.push_back(data.A.value[k]);
        alive_.push_back(1);
        // The sizes were counted in the first pass, so only the lists grow here.
        rowEntries_[i].push_back(e);
        colEntries_[j].push_back(e);
    }
    activeNonzeros_ = static_cast<std::int64_t>(entryValue_.size());
    pColumn_.resize(n_);
    pSize_.assign(n_, 0);
    for (std::size_t k = 0; k < data.P.size(); ++k) {
        const std::int64_t i = data.P.row[k], j = data.P.col[k];
        const double v = data.P.value[k];
        if (v == 0.0) continue;
        pColumn_[j].push_back({i, v});
        ++pSize_[j];
        // An off-diagonal entry is mirrored, the diagonal is not: a value 5 at row 2, column 0
        // puts {2, 5} in column 0 and {0, 5} in column 2, and each pSize_ grows by one.
        if (i != j) {
            pColumn_[i].push_back({j, v});
            ++pSize_[i];
        }
    }
    q_.assign(data.q.begin(), data.q.end());
    r_ = data.r;
    l_.resize(m_);
    u_.resize(m_);
    for (std::int64_t i = 0; i < m_; ++i) l_[i] = bound(problem.l[i]), u_[i] = bound(problem.u[i]);
    lb_.assign(n_, -HUGE_VAL);
    ub_.assign(n_, HUGE_VAL);
    if (!problem.lb.empty())
        for (std::int64_t j = 0; j < n_; ++j) lb_[j] = bound(problem.lb[j]), ub_[j] = bound(problem.ub[j]);
    rowActive_.assign(m_, 1);
    colActive_.assign(n_, 1);
    activeRows_ = m_;
    activeCols_ = n_;
}

void WorkingProblem::removeEntry(std::int64_t e) {
    // An entry is listed under its row and its column, so removing both meets it twice; without
    // this test the counters would drop twice.
    if (!alive_[e]) return;
    alive_[e] = 0;
    --rowSize_[entryRow_[e]];
    --colSize_[entryCol_[e]];
    --activeNonzeros_;
}

bool WorkingProblem::quadratic() const {
    for (std::int64_t j = 0; j < n_; ++j)
        if (colActive_[j] && pSize_[j] != 0) return true;
    return false;
}

void WorkingProblem::removeRow(std::int64_t i) {
    if (!rowActive_[i]) return;
    // removeEntry changes flags and counters but no list, so the loop may walk the list it
    // empties. The columns' lists keep the dead numbers until compact.
    for (std::int64_t e : rowEntries_[i]) removeEntry(e);
    rowEntries_[i].clear();
    rowActive_[i] = 0;
    --activeRows_;
}

void WorkingProblem::removeColumn(std::int64_t j) {
    if (!colActive_[j]) return;
    for (std::int64_t e : colEntries_[j]) removeEntry(e);
    colEntries_[j].clear();
    colActive_[j] = 0;
    --activeCols_;
}

// Works only on a column still active with its entries alive, which is why removeColumn comes
// last. With q_j = 3, a diagonal of 2 and value 4, the constant gains 3*4 + 0.5*2*16 = 28.
void WorkingProblem::fixColumn(std::int64_t j, double value) {
    const long double v = value;
    forColumn(j, [&](std::int64_t i, double a, std::int64_t) {
        l_[i] -= a * v;
        u_[i] -= a * v;
    });
    long double diagonal = 0.0L;
    for (const IndexValue& p : pColumn_[j]) {
        if (!colActive_[p.index]) continue;
        if (p.index == j) {
            diagonal = p.value;
            continue;
        }
        // The pair appears in both triangles of P, which cancels the objective's factor one half,
        // so the whole product goes to the other column's cost. That column's list keeps its entry
        // for j; the colActive_ tests skip it later.
        q_[p.index] += p.value * v;
        --pSize_[p.index];
    }
    r_ += q_[j] * v + 0.5L * diagonal * v * v;
    pColumn_[j].clear();
    pSize_[j] = 0;
    removeColumn(j);
}

// A negative entry number is the caller's word that the row and column share no live entry; a
// second one for the same place would be counted twice in the sizes. Row and column must be
// active.
void WorkingProblem::addToEntry(std::int64_t i, std::int64_t j, std::int64_t entry, double delta, double dropBelow) {
    if (entry < 0) {
        if (delta == 0.0 || std::fabs(delta) < dropBelow) return;
        const auto e = static_cast<std::int64_t>(entryValue_.size());
        entryRow_.push_back(i);
        entryCol_.push_back(j);
        entryValue_.push_back(delta);
        alive_.push_back(1);
        rowEntries_[i].push_back(e);
        colEntries_[j].push_back(e);
        ++rowSize_[i];
        ++colSize_[j];
        ++activeNonzeros_;
        return;
    }
    entryValue_[entry] += delta;
    // An exact zero goes even when dropBelow is 0, so that no live entry ever holds a zero after
    // an update.
    if (entryValue_[entry] == 0.0 || std::fabs(entryValue_[entry]) < dropBelow) removeEntry(entry);
}

void WorkingProblem::compact() {
    auto prune = [&](std::vector<std::int64_t>& list) {
        std::size_t kept = 0;
        // Survivors move forward in the same list and keep their order; the write position never
        // passes the read position.
        for (std::int64_t e : list)
            if (alive_[e]) list[kept++] = e;
        list.resize(kept);
    };
    for (auto& list : rowEntries_) prune(list);
    for (auto& list : colEntries_) prune(list);
}

Problem WorkingProblem::reduced(const Problem& original, std::vector<std::int64_t>& rowOrigin,
                                std::vector<std::int64_t>& colOrigin) const {
    // Active rows and columns are numbered in their old order: with columns 0, 2 and 3 active,
    // newCol is 0, -1, 1, 2 and colOrigin is 0, 2, 3.
    std::vector<std::int64_t> newRow(m_, -1), newCol(n_, -1);
    rowOrigin.clear();
    colOrigin.clear();
    for (std::int64_t i = 0; i < m_; ++i)
        if (rowActive_[i]) newRow[i] = static_cast<std::int64_t>(rowOrigin.size()), rowOrigin.push_back(i);
    for (std::int64_t j = 0; j < n_; ++j)
        if (colActive_[j]) newCol[j] = static_cast<std::int64_t>(colOrigin.size()), colOrigin.push_back(j);
    Problem p;
    p.name = original.name;
    p.n = static_cast<std::int64_t>(colOrigin.size());
    p.m = static_cast<std::int64_t>(rowOrigin.size());
    // The user's sense: the log then prints the user's objective.
    p.maximize = negated_;
    const double sign = negated_ ? -1.0 : 1.0;
    p.r = sign * static_cast<double>(r_);
    std::vector<std::int64_t> ar, ac, pr, pc;
    std::vector<double> av, pv;
    for (std::int64_t j : colOrigin) {
        forColumn(j, [&](std::int64_t i, double a, std::int64_t) {
            // A live entry's row is active, since removeRow kills its entries, so newRow is never
            // -1 here.
            ar.push_back(newRow[i]);
            ac.push_back(newCol[j]);
            av.push_back(a);
        });
        // Of the two mirrored copies only the one on or below the diagonal is written. The
        // renumbering keeps the order, so it stays below the diagonal in the new numbers.
        for (const IndexValue& e : pColumn_[j])
            if (colActive_[e.index] && e.index >= j) {
                pr.push_back(newCol[e.index]);
                pc.push_back(newCol[j]);
                pv.push_back(sign * e.value);
            }
        p.q.push_back(sign * static_cast<double>(q_[j]));
        p.lb.push_back(lb_[j]);
        p.ub.push_back(ub_[j]);
        if (!original.variableNames.empty()) p.variableNames.push_back(original.variableNames[j]);
    }
    for (std::int64_t i : rowOrigin) {
        p.l.push_back(static_cast<double>(l_[i]));
        p.u.push_back(static_cast<double>(u_[i]));
        if (!original.rowNames.empty()) p.rowNames.push_back(original.rowNames[i]);
    }
    p.A = SparseMatrix::fromTriplets(p.m, p.n, ar, ac, av);
    p.P = SparseMatrix::fromTriplets(p.n, p.n, pr, pc, pv);
    return p;
}

}  // namespace dorvqp
