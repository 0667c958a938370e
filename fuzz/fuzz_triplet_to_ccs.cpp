// tripletToCCS on arbitrary triplets, sizes and base. Either the host error
// names a triplet outside the matrix (and nothing is left behind), or the
// result is a well-formed array holding every triplet in the order given,
// with column j starting at the first triplet whose column is at least j.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "dorvhost/host.h"
#include "dorvutil/sparse.h"
#include "hxarray.h"
#include "fuzz_support.h"

namespace {

// Mostly sizes the result can be built for; sometimes one beyond 64-bit
// sparse indices, which must be refused before anything is allocated.
std::uint64_t size(FuzzedDataProvider& in, bool columns) {
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0: return std::numeric_limits<std::uint64_t>::max() - in.ConsumeIntegralInRange<std::uint64_t>(0, 2);
        case 1: return (std::uint64_t{1} << 63) - in.ConsumeIntegralInRange<std::uint64_t>(0, 1);
        // Rows cost nothing to allocate; columns need a start each.
        case 2: return columns ? in.ConsumeIntegralInRange<std::uint64_t>(0, 1 << 16) : in.ConsumeIntegral<std::uint64_t>();
        default: return in.ConsumeIntegralInRange<std::uint64_t>(0, 12);
    }
}

// The column starts of column-major triplets by the literal search: for each
// column, the first triplet at or after the previous column's start with that
// column; a column without triplets takes the start of the next.
std::vector<hxIndex> searchedStarts(const std::vector<std::int64_t>& col, std::int64_t base, std::uint64_t nCols) {
    const std::int64_t none = -1;
    std::vector<hxIndex> jc(nCols + 1, none);
    jc[0] = 0;
    jc[nCols] = static_cast<hxIndex>(col.size());
    std::size_t s = 0;
    for (std::uint64_t j = 1; j < nCols; ++j) {
        for (std::size_t p = s; p < col.size(); ++p) {
            if (col[p] == static_cast<std::int64_t>(j) + base) {
                jc[j] = static_cast<hxIndex>(p);
                s = p;
                break;
            }
        }
    }
    for (std::uint64_t j = nCols; j-- > 1;)
        if (jc[j] == none) jc[j] = jc[j + 1];
    return jc;
}

// Mostly near the valid range of the base; sometimes any 64-bit value.
std::int64_t index(FuzzedDataProvider& in, std::uint64_t extent) {
    if (in.ConsumeIntegralInRange(0, 9) == 0) return in.ConsumeIntegral<std::int64_t>();
    const std::int64_t top = static_cast<std::int64_t>(std::min<std::uint64_t>(extent, 14));
    return in.ConsumeIntegralInRange<std::int64_t>(-1, top + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size_) {
    FuzzedDataProvider in(data, size_);
    const bool zeroBased = in.ConsumeBool();
    const std::uint64_t nRows = size(in, false);
    const std::uint64_t nCols = size(in, true);
    const std::int64_t base = zeroBased ? 0 : 1;
    std::vector<std::int64_t> row, col;
    std::vector<double> value;
    while (in.remaining_bytes() > 0 && value.size() < 4096) {
        row.push_back(index(in, nRows));
        col.push_back(index(in, nCols));
        value.push_back(in.ConsumeFloatingPoint<double>());
    }
    const std::uint64_t nnz = value.size();
    const std::uint64_t indexMax = std::numeric_limits<std::int64_t>::max();
    const bool sizesFit = nRows <= indexMax && nCols < indexMax;
    bool inside = true;
    for (std::uint64_t p = 0; p < nnz; ++p) {
        inside = inside && row[p] >= base && col[p] >= base &&
                 static_cast<std::uint64_t>(row[p] - base) < nRows && static_cast<std::uint64_t>(col[p] - base) < nCols;
    }

    const std::uint64_t live = dorvhost::counters().arraysLive;
    dorvhost::ConsoleCapture console;   // refused input prints its message
    hxArray* a = nullptr;
    try {
        a = tripletToCCS(row.data(), col.data(), value.data(), nnz, nCols, nRows, zeroBased);
    } catch (const dorvhost::HostError& e) {
        DORV_CHECK(e.identifier() == "dorv:dorvQelError:unhandledError");
        DORV_CHECK(!sizesFit || !inside);
        DORV_CHECK(dorvhost::counters().arraysLive == live);
        return 0;
    }
    DORV_CHECK(sizesFit && inside);
    DORV_CHECK(hxIsSparse(a) && hxGetM(a) == nRows && hxGetN(a) == nCols && hxGetNzmax(a) == nnz);
    const hxIndex* jc = hxGetJc(a);
    const hxIndex* ir = hxGetIr(a);
    const double* pr = hxGetPr(a);
    // Column j starts at the first triplet whose column is j or more.
    std::uint64_t first = 0;
    for (std::uint64_t j = 0; j <= nCols; ++j) {
        while (first < nnz && static_cast<std::uint64_t>(col[first] - base) < j) ++first;
        DORV_CHECK(jc[j] == static_cast<hxIndex>(first));
    }
    DORV_CHECK(jc[nCols] == static_cast<hxIndex>(nnz));
    bool columnMajor = true;
    for (std::uint64_t p = 1; p < nnz; ++p) columnMajor = columnMajor && col[p - 1] <= col[p];
    if (columnMajor && nCols <= 64) {
        const std::vector<hxIndex> expected = searchedStarts(col, base, nCols);
        DORV_CHECK(std::memcmp(expected.data(), jc, (nCols + 1) * sizeof(hxIndex)) == 0);
    }
    for (std::uint64_t p = 0; p < nnz; ++p) {
        DORV_CHECK(ir[p] == row[p] - base);
        DORV_CHECK(std::memcmp(&pr[p], &value[p], sizeof(double)) == 0);
    }
    hxDestroyArray(a);
    return 0;
}
