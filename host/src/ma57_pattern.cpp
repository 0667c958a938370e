// The factor object's view of a compressed-column pattern: validated, lower
// triangle only, one-based for MUMPS.
#include <cmath>
#include <limits>

#include "hxexception.h"
#include "ma57_internal.h"

namespace ma57 {
namespace {

[[noreturn]] void invalid(const std::string& why) {
    throw IUserException(invalidPatternId, "Invalid compressed-column pattern: " + why + ".");
}

}  // namespace

bool LowerTriangle::gather(const double* values, std::vector<double>& out) const {
    out.resize(source.size());
    bool finite = true;
    for (std::size_t k = 0; k < source.size(); ++k) {
        out[k] = values[source[k]];
        finite = finite && std::isfinite(out[k]);
    }
    return finite;
}

LowerTriangle lowerTriangle(const std::int64_t* ir, const std::int64_t* jc, std::int64_t n,
                            std::int64_t nnz) {
    if (n < 0) invalid("negative order");
    if (n > std::numeric_limits<MUMPS_INT>::max())
        invalid("order " + std::to_string(n) + " exceeds the 32-bit index range");
    if (nnz < 0) invalid("negative number of entries");
    if (!jc) invalid("no column starts");
    if (nnz > 0 && !ir) invalid("no row indices");
    if (jc[0] != 0) invalid("the first column start is not 0");
    for (std::int64_t j = 0; j < n; ++j)
        if (jc[j + 1] < jc[j]) invalid("column starts decrease at column " + std::to_string(j));
    if (jc[n] != nnz)
        invalid("the last column start " + std::to_string(jc[n]) + " differs from nnz " +
                std::to_string(nnz));

    LowerTriangle lower;
    lower.n = static_cast<MUMPS_INT>(n);
    for (std::int64_t j = 0; j < n; ++j) {
        for (std::int64_t p = jc[j]; p < jc[j + 1]; ++p) {
            std::int64_t i = ir[p];
            if (i < 0 || i >= n)
                invalid("row index " + std::to_string(i) + " outside 0.." + std::to_string(n - 1));
            if (i < j) continue;   // upper triangle: the lower one holds it
            lower.row.push_back(static_cast<MUMPS_INT>(i + 1));
            lower.col.push_back(static_cast<MUMPS_INT>(j + 1));
            lower.source.push_back(p);
        }
    }
    return lower;
}

}  // namespace ma57
