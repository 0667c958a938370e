// The n-by-n tridiagonal test matrix (3 on the diagonal, -1 beside it) as
// triplets in row-major order.
#include "dorvutil/frame.h"
#include "dorvutil/sparse.h"

// The caller must size each array for 3n - 2 entries when n is at least 1, for example 7 for n =
// 3; the count is not returned. For n = 0 nothing is written and null arrays are accepted.
void createTridiagSparseTriplet(std::uint64_t n, std::int64_t* rowIndex, std::int64_t* colIndex,
                                double* values, bool zeroBased) {
    dorvAssert(n == 0 || (rowIndex && colIndex && values),
               "createTridiagSparseTriplet: a triplet array is null.");
    const std::int64_t base = zeroBased ? 0 : 1;
    std::uint64_t k = 0;
    auto append = [&](std::int64_t row, std::int64_t col, double value) {
        rowIndex[k] = row;
        colIndex[k] = col;
        values[k] = value;
        ++k;
    };
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::int64_t r = static_cast<std::int64_t>(i) + base;
        // The first and last rows lack one neighbour, so n = 1 yields a single 3.
        if (i > 0) append(r, r - 1, -1.0);
        append(r, r, 3.0);
        if (i + 1 < n) append(r, r + 1, -1.0);
    }
}
