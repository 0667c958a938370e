// ioPrintMatrix: a readable display of a host array on the host console.
#include "host_internal.h"
#include "hxservices.h"
#include "hxutil.h"

void ioPrintMatrix(const char* caption, const hxArray* array) {
    utPrintf("%s", caption ? caption : "");
    if (!array) {
        utPrintf(" = []\n");
        return;
    }
    const dorvhost::HostArray* a = dorvhost::asHost(array);
    hxSize m = hxGetM(array);
    hxSize n = hxGetN(array);
    utPrintf(" (%llu-by-%llu %s) =\n", static_cast<unsigned long long>(m),
             static_cast<unsigned long long>(n), a->sparse ? "sparse" : "dense");
    if (a->sparse) {
        for (hxSize j = 0; j < n; ++j)
            for (hxIndex k = a->jc[j]; k < a->jc[j + 1]; ++k)
                utPrintf("  (%lld,%llu)  %.6g\n", static_cast<long long>(a->ir[k]),
                         static_cast<unsigned long long>(j), a->pr[k]);
        return;
    }
    for (hxSize i = 0; i < m; ++i) {
        for (hxSize j = 0; j < n; ++j) utPrintf("  %12.6g", a->pr[i + j * m]);
        utPrintf("\n");
    }
}
