// The lower triangle of  C_S diag(theta) C_S' + diag(d)  for a set S of the
// columns of C, in compressed columns: the pattern built once, the values
// formed again for each theta and d (each pair of entries of a column adds
// to a slot found at construction, so forming is one pass over the pairs).
#pragma once

#include <cstdint>
#include <vector>

namespace dorvqp {

class ColumnProduct {
public:
    // C by compressed columns with sorted rows (m rows); S the columns with
    // inProduct set.
    ColumnProduct(std::int64_t m, const std::vector<std::int64_t>& colStart, const std::vector<std::int64_t>& colRow,
                  const std::vector<char>& inProduct);

    // values (entries() of them) = the lower triangle for C's values,
    // theta (one per column) and d (one per row).
    void form(const std::vector<double>& colValue, const double* theta, const double* d,
              std::vector<double>& values) const;

    std::int64_t entries() const { return static_cast<std::int64_t>(rowIndex_.size()); }
    std::int64_t pairs() const { return static_cast<std::int64_t>(pairSlot_.size()); }
    // Compressed-column arrays (column starts, row indices); the factor
    // object takes them as writable.
    const std::vector<std::int64_t>& colStart() const { return colStart_; }
    const std::vector<std::int64_t>& rowIndex() const { return rowIndex_; }
    std::vector<std::int64_t>& colStart() { return colStart_; }
    std::vector<std::int64_t>& rowIndex() { return rowIndex_; }
    std::int64_t diagonalSlot(std::int64_t r) const { return diagSlot_[r]; }

private:
    std::int64_t m_;
    const std::vector<std::int64_t>& cStart_;
    const std::vector<std::int64_t>& cRow_;
    std::vector<std::int64_t> entryColumn_;             // per entry of C: its column
    std::vector<std::int64_t> rowEntryStart_, rowEntry_;   // S's entries by row: positions in C
    std::vector<std::int64_t> colStart_, rowIndex_, diagSlot_, pairSlot_;
};

}  // namespace dorvqp
