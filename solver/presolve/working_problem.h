// The problem as the presolve reduces it: the user's rows and columns keep
// their numbers, and each reduction deactivates some of them or changes the
// data of the others. A's entries sit in one pool listed both by row and by
// column (a removed row or column leaves dead entries that the lists skip);
// P is held whole (both triangles) per column. The objective is the
// minimisation form (a maximisation's data negated), and the sides, costs and
// constant are kept in long double: fixing columns shifts them by sums of
// products.
#pragma once

#include <cstdint>
#include <vector>

#include "dorvqp/problem.h"

namespace dorvqp {

// A row or column number with a value.
struct IndexValue {
    std::int64_t index;
    double value;
};

class WorkingProblem {
public:
    explicit WorkingProblem(const Problem& problem);  // validated already

    std::int64_t n() const { return n_; }
    std::int64_t m() const { return m_; }
    bool negated() const { return negated_; }

    bool rowActive(std::int64_t i) const { return rowActive_[i] != 0; }
    bool colActive(std::int64_t j) const { return colActive_[j] != 0; }
    std::int64_t rowSize(std::int64_t i) const { return rowSize_[i]; }
    std::int64_t colSize(std::int64_t j) const { return colSize_[j]; }
    // Entries of P in column j to active columns, the diagonal included.
    std::int64_t pSize(std::int64_t j) const { return pSize_[j]; }
    std::int64_t activeRows() const { return activeRows_; }
    std::int64_t activeCols() const { return activeCols_; }
    std::int64_t activeNonzeros() const { return activeNonzeros_; }
    // An active column with entries in P.
    bool quadratic() const;

    // f(column, value, entry) for the live entries of row i; f(row, value,
    // entry) for those of column j.
    template <typename F>
    void forRow(std::int64_t i, F f) const {
        for (std::int64_t e : rowEntries_[i])
            if (alive_[e]) f(entryCol_[e], entryValue_[e], e);
    }
    template <typename F>
    void forColumn(std::int64_t j, F f) const {
        for (std::int64_t e : colEntries_[j])
            if (alive_[e]) f(entryRow_[e], entryValue_[e], e);
    }
    // f(column, value) for P's entries of column j to active columns.
    template <typename F>
    void forP(std::int64_t j, F f) const {
        for (const IndexValue& p : pColumn_[j])
            if (colActive_[p.index]) f(p.index, p.value);
    }
    double entryValue(std::int64_t e) const { return entryValue_[e]; }

    // Sides, bounds, costs (long double where shifts accumulate).
    long double l(std::int64_t i) const { return l_[i]; }
    long double u(std::int64_t i) const { return u_[i]; }
    double lb(std::int64_t j) const { return lb_[j]; }
    double ub(std::int64_t j) const { return ub_[j]; }
    long double q(std::int64_t j) const { return q_[j]; }
    long double r() const { return r_; }
    void setSides(std::int64_t i, long double lo, long double hi) { l_[i] = lo, u_[i] = hi; }
    void setBounds(std::int64_t j, double lo, double hi) { lb_[j] = lo, ub_[j] = hi; }
    void addCost(std::int64_t j, long double delta) { q_[j] += delta; }
    void addConstant(long double delta) { r_ += delta; }

    // Removing a row or column kills its entries. A column with entries in P
    // leaves only through fixColumn (which folds them into the costs).
    void removeRow(std::int64_t i);
    void removeColumn(std::int64_t j);
    // x_j = value: the rows' sides and the costs absorb it.
    void fixColumn(std::int64_t j, double value);
    // a_ij += delta for an entry that exists (entry) or a new one (entry < 0);
    // an entry that cancels to below `dropBelow` is removed.
    void addToEntry(std::int64_t i, std::int64_t j, std::int64_t entry, double delta, double dropBelow);
    void removeEntry(std::int64_t e);

    // Drops the dead entries from the row and column lists.
    void compact();

    // The reduced problem in the user's form, and which original row and
    // column each of its rows and columns is.
    Problem reduced(const Problem& original, std::vector<std::int64_t>& rowOrigin,
                    std::vector<std::int64_t>& colOrigin) const;

private:
    std::int64_t n_ = 0, m_ = 0;
    bool negated_ = false;
    std::vector<std::int64_t> entryRow_, entryCol_;
    std::vector<double> entryValue_;
    std::vector<char> alive_;
    std::vector<std::vector<std::int64_t>> rowEntries_, colEntries_;
    std::vector<std::int64_t> rowSize_, colSize_;
    std::vector<std::vector<IndexValue>> pColumn_;
    std::vector<std::int64_t> pSize_;
    std::vector<long double> l_, u_, q_;
    long double r_ = 0.0L;
    std::vector<double> lb_, ub_;
    std::vector<char> rowActive_, colActive_;
    std::int64_t activeRows_ = 0, activeCols_ = 0, activeNonzeros_ = 0;
};

}  // namespace dorvqp
