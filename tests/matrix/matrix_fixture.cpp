/*
 * Turns plain values or Matrix Market files into host arrays, reads matrices back for comparison,
 * and shields tests from pool entries left by earlier ones. File data is expanded if symmetric,
 * sorted by column, and then goes through the same sparse builder as hand-written entries. The
 * pool is shared by the whole process, so the isolation object holds its free entries and releases
 * just those when it ends.
 */
#include "matrix_fixture.h"

#include <algorithm>

#include "mmio.h"

namespace dorvtest {

hxArray* denseArray(std::uint64_t rows, std::uint64_t cols, const std::vector<double>& columnMajor) {
    hxArray* a = hxCreateNumericMatrix_730(rows, cols, hxDOUBLE_CLASS, hxREAL);
    std::copy(columnMajor.begin(), columnMajor.end(), hxGetPr(a));
    return a;
}

hxArray* sparseArray(std::uint64_t rows, std::uint64_t cols, const std::vector<Entry>& entries,
                     std::uint64_t nzmax) {
    hxArray* a = hxCreateSparse_730(rows, cols, std::max<std::uint64_t>(nzmax, entries.size()), hxREAL);
    hxIndex* jc = hxGetJc(a);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        hxGetPr(a)[k] = entries[k].value;
        hxGetIr(a)[k] = static_cast<hxIndex>(entries[k].row);
        ++jc[entries[k].col + 1];
    }
    // The loop above counted each column's entries one slot ahead, relying on starts that begin at
    // zero; this running sum turns counts into starts. For columns 0, 0, 1 the counts {0, 2, 1}
    // become {0, 2, 3}.
    for (std::uint64_t j = 0; j < cols; ++j) jc[j + 1] += jc[j];
    return a;
}

hxArray* sparseArrayFromFile(const std::string& path) {
    mmio::Coordinate m = mmio::readCoordinate(path);
    if (m.symmetric) m = mmio::expandSymmetric(m);
    // Sorting comes after the expansion because the mirrored entries need placing too, and
    // sparseArray requires column order.
    mmio::sortColumnMajor(m);
    std::vector<Entry> entries;
    for (std::size_t k = 0; k < m.value.size(); ++k)
        entries.push_back({static_cast<std::uint64_t>(m.row[k]), static_cast<std::uint64_t>(m.col[k]),
                           m.value[k]});
    return sparseArray(static_cast<std::uint64_t>(m.rows), static_cast<std::uint64_t>(m.cols), entries);
}

std::vector<double> elementsOf(const OPTMatrix<double>& m) {
    std::vector<double> values;
    for (std::uint64_t j = 0; j < m.cols(); ++j)
        for (std::uint64_t i = 0; i < m.rows(); ++i) values.push_back(m(i, j));
    return values;
}

PoolIsolation::PoolIsolation() {
    MatrixPool* pool = MatrixPool::instance();
    firstOwnEntry_ = pool->getEntryCount();
    for (std::uint64_t k = 0; k < firstOwnEntry_; ++k) {
        OPTMatrix<double>* entry = pool->getEntry(k);
        // An entry already in use belongs to someone else; leaving it out of held_ keeps the
        // destructor from dropping a count it never added.
        if (entry->isInUse()) continue;
        entry->incrementUseCount();
        held_.push_back(entry);
    }
}

PoolIsolation::~PoolIsolation() {
    for (OPTMatrix<double>* entry : held_) entry->decrementUseCount();
}

}  // namespace dorvtest
