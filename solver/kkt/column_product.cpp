/*
 * Computes a weighted product of selected sparse columns in two phases, so that repeated calls
 * with new weights do no searching. The constructor lists the selected entries row by row, derives
 * each result column's sorted rows, and stores one destination slot per pair of entries. form()
 * then walks the same pairs in the same order and consumes those slots in sequence, so the two
 * loop nests must change together. The column starts are held by reference and must outlive the
 * object.
 */
#include "column_product.h"

#include <algorithm>
#include <numeric>

namespace dorvqp {

ColumnProduct::ColumnProduct(std::int64_t m, const std::vector<std::int64_t>& colStart,
                             const std::vector<std::int64_t>& colRow, const std::vector<char>& inProduct)
    : m_(m), cStart_(colStart), cRow_(colRow) {
    const auto n = static_cast<std::int64_t>(colStart.size()) - 1;
    entryColumn_.resize(colRow.size());
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t p = colStart[j]; p < colStart[j + 1]; ++p) entryColumn_[p] = j;
    // S's entries by row, each column once per row it meets.
    rowEntryStart_.assign(m_ + 1, 0);
    // Counts go one place late, so the running sum turns them into row starts.
    for (std::int64_t j = 0; j < n; ++j)
        if (inProduct[j])
            for (std::int64_t p = colStart[j]; p < colStart[j + 1]; ++p) ++rowEntryStart_[colRow[p] + 1];
    std::partial_sum(rowEntryStart_.begin(), rowEntryStart_.end(), rowEntryStart_.begin());
    rowEntry_.resize(static_cast<std::size_t>(rowEntryStart_[m_]));
    std::vector<std::int64_t> next(rowEntryStart_.begin(), rowEntryStart_.end() - 1);
    for (std::int64_t j = 0; j < n; ++j)
        if (inProduct[j])
            for (std::int64_t p = colStart[j]; p < colStart[j + 1]; ++p) rowEntry_[next[colRow[p]]++] = p;
    // Column r holds row r' >= r wherever a column of S has entries in both:
    // the tail of that column from row r on (rows are sorted).
    std::vector<std::int64_t> slotOf(m_, -1), rows;
    colStart_.assign(m_ + 1, 0);
    diagSlot_.assign(m_, 0);
    for (std::int64_t r = 0; r < m_; ++r) {
        // Seeding with r gives the diagonal a slot even where no selected column meets the row;
        // form() needs it for d[r].
        rows.assign(1, r);
        slotOf[r] = 0;
        for (std::int64_t e = rowEntryStart_[r]; e < rowEntryStart_[r + 1]; ++e) {
            const std::int64_t p = rowEntry_[e], end = colStart[entryColumn_[p] + 1];
            // Zero only marks a row as seen; its real slot is known after the sort.
            for (std::int64_t q = p + 1; q < end; ++q)
                if (slotOf[colRow[q]] < 0) slotOf[colRow[q]] = 0, rows.push_back(colRow[q]);
        }
        std::sort(rows.begin(), rows.end());
        const auto first = static_cast<std::int64_t>(rowIndex_.size());
        for (std::size_t t = 0; t < rows.size(); ++t) slotOf[rows[t]] = first + static_cast<std::int64_t>(t);
        rowIndex_.insert(rowIndex_.end(), rows.begin(), rows.end());
        diagSlot_[r] = slotOf[r];
        for (std::int64_t e = rowEntryStart_[r]; e < rowEntryStart_[r + 1]; ++e) {
            const std::int64_t p = rowEntry_[e], end = colStart[entryColumn_[p] + 1];
            // A column with rows 0, 2 and 5 adds 3 pairs at r = 0, 2 at r = 2 and 1 at r = 5.
            for (std::int64_t q = p; q < end; ++q) pairSlot_.push_back(slotOf[colRow[q]]);
        }
        // Resetting only the touched rows avoids a pass over all m per column.
        for (std::int64_t row : rows) slotOf[row] = -1;
        colStart_[r + 1] = static_cast<std::int64_t>(rowIndex_.size());
    }
}

void ColumnProduct::form(const std::vector<double>& colValue, const double* theta, const double* d,
                         std::vector<double>& values) const {
    // The caller sizes values to entries(); nothing here resizes it.
    std::fill(values.begin(), values.end(), 0.0);
    std::size_t t = 0;
    for (std::int64_t r = 0; r < m_; ++r) {
        for (std::int64_t e = rowEntryStart_[r]; e < rowEntryStart_[r + 1]; ++e) {
            const std::int64_t p = rowEntry_[e], end = cStart_[entryColumn_[p] + 1];
            const double f = colValue[p] * theta[entryColumn_[p]];
            for (std::int64_t q = p; q < end; ++q) values[pairSlot_[t++]] += f * colValue[q];
        }
        values[diagSlot_[r]] += d[r];
    }
}

}  // namespace dorvqp
