// fullToSparseKX on arbitrary dense (and some refused) arrays, sometimes with
// a host allocation failure injected. Either the host error reaches the caller
// with nothing left behind, or the result holds exactly the elements with a
// nonzero or NaN part, column by column, in a capacity from the fill sequence.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "dorvhost/host.h"
#include "dorvutil/sparse.h"
#include "hxarray.h"
#include "fuzz_support.h"

namespace {

double element(FuzzedDataProvider& in) {
    static const double palette[] = {0.0, -0.0, 1.0, -2.5, std::numeric_limits<double>::quiet_NaN(),
                                     -std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::denorm_min()};
    const int pick = in.ConsumeIntegralInRange(0, 11);
    if (pick < 8) return palette[pick];
    // Three chances in twelve: any bit pattern (every NaN payload included).
    std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

bool stored(double x) { return x != 0.0 || std::isnan(x); }

// Whether the capacity is one that growth from a fifth of m*n can reach.
bool inFillSequence(hxSize capacity, double total) {
    double factor = 0.2;
    hxSize c = static_cast<hxSize>(std::ceil(factor * total));
    while (c < capacity) {
        factor += 0.1;
        hxSize next = static_cast<hxSize>(std::ceil(total * factor));
        c = next > c ? next : c + 1;
    }
    return c == capacity;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const hxSize m = in.ConsumeIntegralInRange<hxSize>(0, 40);
    const hxSize n = in.ConsumeIntegralInRange<hxSize>(0, 40);
    const bool complex = in.ConsumeBool();
    const int kind = in.ConsumeIntegralInRange(0, 15);   // a few refused inputs
    const std::uint64_t faultAt = in.ConsumeIntegralInRange(0, 3) == 0 ? in.ConsumeIntegralInRange(1, 12) : 0;

    const std::uint64_t live = dorvhost::counters().arraysLive;
    hxArray* full;
    if (kind == 0) {
        full = hxCreateSparse_730(m, n, m * n, complex ? hxCOMPLEX : hxREAL);
    } else if (kind == 1) {
        const hxSize dims[3] = {m, n, 2};
        full = dorvhost::createNumericArray(3, dims, hxDOUBLE_CLASS, hxREAL);
    } else {
        full = hxCreateNumericMatrix_730(m, n, kind == 2 ? hxINT32_CLASS : hxDOUBLE_CLASS,
                                         complex ? hxCOMPLEX : hxREAL);
    }
    double* re = hxGetPr(full);
    double* im = hxGetPi(full);
    if (!hxIsSparse(full)) {
        for (hxSize k = 0; k < m * n && in.remaining_bytes() > 0; ++k) {
            re[k] = element(in);
            if (im) im[k] = element(in);
        }
    }

    dorvhost::ConsoleCapture console;
    hxArray* sparse = nullptr;
    dorvhost::failAllocationAt(faultAt);
    try {
        fullToSparseKX(full, &sparse);
    } catch (const dorvhost::HostError&) {
        dorvhost::failAllocationAt(0);
        DORV_CHECK(sparse == nullptr);
        DORV_CHECK(kind <= 2 || faultAt != 0);
        DORV_CHECK(dorvhost::counters().arraysLive == live + 1);
        hxDestroyArray(full);
        return 0;
    }
    dorvhost::failAllocationAt(0);
    DORV_CHECK(kind > 2 && sparse != nullptr);
    DORV_CHECK(hxIsSparse(sparse) && hxGetM(sparse) == m && hxGetN(sparse) == n);
    DORV_CHECK((hxGetPi(sparse) != nullptr) == complex);
    const hxIndex* jc = hxGetJc(sparse);
    const hxIndex* ir = hxGetIr(sparse);
    const double* pr = hxGetPr(sparse);
    const double* pi = hxGetPi(sparse);
    hxIndex count = 0;
    for (hxSize j = 0; j < n; ++j) {
        DORV_CHECK(jc[j] == count);
        for (hxSize k = 0; k < m; ++k) {
            const hxSize at = j * m + k;
            if (!stored(re[at]) && !(complex && stored(im[at]))) continue;
            DORV_CHECK(static_cast<hxSize>(count) < hxGetNzmax(sparse));
            DORV_CHECK(ir[count] == static_cast<hxIndex>(k));
            DORV_CHECK(std::memcmp(&pr[count], &re[at], sizeof(double)) == 0);
            if (complex) DORV_CHECK(std::memcmp(&pi[count], &im[at], sizeof(double)) == 0);
            ++count;
        }
    }
    DORV_CHECK(jc[n] == count);
    DORV_CHECK(inFillSequence(hxGetNzmax(sparse), static_cast<double>(m) * static_cast<double>(n)));
    hxDestroyArray(sparse);
    hxDestroyArray(full);
    return 0;
}
