// Host sparse library: one row of a sparse array, as a new 1-by-n sparse array.
#include <algorithm>
#include <cmath>

#include "dorvhost/host.h"
#include "host_internal.h"
#include "hxsparse.h"

namespace {

enum RowStatus : std::int32_t { rowOk = 0, notSparse = 1, badIndex = 2, rowOutOfRange = 3 };

// Position of `row` among the stored entries of column j, or -1.
hxIndex findInColumn(const dorvhost::HostArray* s, hxSize j, hxIndex row) {
    const hxIndex* begin = s->ir + s->jc[j];
    const hxIndex* end = s->ir + s->jc[j + 1];
    const hxIndex* found = std::lower_bound(begin, end, row);
    return found != end && *found == row ? found - s->ir : -1;
}

}  // namespace

std::int32_t spRef5(const hxArray* S, const hxArray* I, hxArray** out) {
    if (!S || !I || !out) return badIndex;
    const dorvhost::HostArray* s = dorvhost::asHost(S);
    const dorvhost::HostArray* index = dorvhost::asHost(I);
    if (!s->sparse) return notSparse;
    if (index->sparse || index->classId != hxDOUBLE_CLASS || hxGetM(I) * hxGetN(I) != 1)
        return badIndex;
    // Rows count from 0.
    const double wanted = index->pr[0];
    if (!(wanted >= 0.0) || wanted != std::floor(wanted) || wanted >= static_cast<double>(hxGetM(S)))
        return rowOutOfRange;
    const auto row = static_cast<hxIndex>(wanted);

    const hxSize n = hxGetN(S);
    hxSize count = 0;
    for (hxSize j = 0; j < n; ++j) count += findInColumn(s, j, row) >= 0;
    hxArray* result = hxCreateSparse_730(1, n, count, s->complex ? hxCOMPLEX : hxREAL);
    double* pr = hxGetPr(result);
    double* pi = hxGetPi(result);
    hxIndex* ir = hxGetIr(result);
    hxIndex* jc = hxGetJc(result);
    hxIndex next = 0;
    for (hxSize j = 0; j < n; ++j) {
        jc[j] = next;
        const hxIndex k = findInColumn(s, j, row);
        if (k < 0) continue;
        pr[next] = s->pr[k];
        if (pi) pi[next] = s->pi[k];
        ir[next] = 0;
        ++next;
    }
    jc[n] = next;
    *out = result;
    return rowOk;
}
