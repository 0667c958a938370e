// Triplets to compressed-column form in one pass: entries are copied in the
// order given, and each column starts at the first triplet whose column is at
// least its own. For column-major input that is the column's first triplet;
// an empty column starts where the next one does; any order of input gives
// non-decreasing column starts, so the result is always a well-formed array.
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "dorvutil/frame.h"
#include "dorvutil/sparse.h"
#include "hxarray.h"
#include "sparse/array_guard.h"

namespace {

constexpr std::uint64_t indexMax = std::numeric_limits<std::int64_t>::max();

[[noreturn]] __attribute__((noinline, cold)) void rejectTriplet(std::uint64_t position, std::int64_t row,
                                                                std::int64_t col, std::uint64_t nRows,
                                                                std::uint64_t nCols, bool zeroBased) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "tripletToCCS: the triplet at position %" PRIu64 " (row %" PRId64 ", column %" PRId64
                  ") lies outside the %" PRIu64 "-by-%" PRIu64 " matrix (%s-based indices).",
                  position, row, col, nRows, nCols, zeroBased ? "zero" : "one");
    dorvAssert(false, text);
    __builtin_unreachable();
}

}  // namespace

hxArray* tripletToCCS(const std::int64_t* rowIndex, const std::int64_t* colIndex, const double* values,
                      std::uint64_t nnz, std::uint64_t nCols, std::uint64_t nRows, bool zeroBased) {
    dorvAssert(nnz <= indexMax && nRows <= indexMax && nCols < indexMax,
               "tripletToCCS: the sizes exceed the range of 64-bit sparse indices.");
    dorvAssert(nnz == 0 || (rowIndex && colIndex && values), "tripletToCCS: a triplet array is null.");
    const std::uint64_t base = zeroBased ? 0 : 1;

    dorv::ArrayUnderConstruction result(hxCreateSparse_730(nRows, nCols, nnz, hxREAL));
    hxIndex* const ir = hxGetIr(result.get());
    double* const pr = hxGetPr(result.get());
    hxIndex* const jc = hxGetJc(result.get());

    jc[0] = 0;
    std::uint64_t startsSet = 0;   // jc[0..startsSet] are final
    for (std::uint64_t p = 0; p < nnz; ++p) {
        // Unsigned differences: an index below the base wraps past every valid
        // size, so one comparison per index checks both ends.
        const std::uint64_t row = static_cast<std::uint64_t>(rowIndex[p]) - base;
        const std::uint64_t col = static_cast<std::uint64_t>(colIndex[p]) - base;
        if (row >= nRows || col >= nCols) rejectTriplet(p, rowIndex[p], colIndex[p], nRows, nCols, zeroBased);
        while (startsSet < col) jc[++startsSet] = static_cast<hxIndex>(p);
        ir[p] = static_cast<hxIndex>(row);
        pr[p] = values[p];
    }
    while (startsSet < nCols) jc[++startsSet] = static_cast<hxIndex>(nnz);
    return result.release();
}
