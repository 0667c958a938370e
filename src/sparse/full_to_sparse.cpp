// Dense to compressed-column conversion. The storage starts at a fifth of m*n
// and grows by a tenth of m*n at a time, so a sparse input costs little memory
// and a dense one at most eight reallocations.
#include <cmath>

#include "dorvutil/frame.h"
#include "dorvutil/sparse.h"
#include "hxarray.h"
#include "sparse/array_guard.h"
#include "sparse/sparse_storage.h"

namespace {

struct EntryStorage {
    double* pr;
    double* pi;   // null for a real result
    hxIndex* ir;
};

EntryStorage storageOf(const hxArray* a) { return {hxGetPr(a), hxGetPi(a), hxGetIr(a)}; }

// Makes room for at least one more entry; the stored entries are kept.
void grow(hxArray* result, double total, double& fillFactor, hxSize& capacity) {
    fillFactor += 0.1;
    hxSize next = static_cast<hxSize>(std::ceil(total * fillFactor));
    if (next <= capacity) next = capacity + 1;
    capacity = next;
    dorv::growSparseStorage(result, capacity);
}

}  // namespace

void fullToSparseKX(const hxArray* full, hxArray** out) {
    if (!hxIsDouble(full))
        hxErrMsgTxt("dorv:dorvutil:nonDoubleDataType", "Input argument must be of type double.");
    if (hxGetNumberOfDimensions(full) != 2)
        hxErrMsgTxt("dorv:dorvutil:numberofDimension", "Input argument must be two dimensional\n");
    // A sparse array holds only its stored entries: reading it as m*n dense
    // values would run past its storage.
    dorvAssert(!hxIsSparse(full), "fullToSparseKX: the input is sparse; a dense array is required.");
    dorvAssert(out != nullptr, "fullToSparseKX: the address for the result is null.");

    const hxSize m = hxGetM(full);
    const hxSize n = hxGetN(full);
    const double* re = hxGetPr(full);
    const double* im = hxGetPi(full);
    const bool complex = im != nullptr;

    const double total = static_cast<double>(m) * static_cast<double>(n);
    double fillFactor = 0.2;
    hxSize capacity = static_cast<hxSize>(std::ceil(fillFactor * total));
    dorv::ArrayUnderConstruction result(hxCreateSparse_730(m, n, capacity, complex ? hxCOMPLEX : hxREAL));
    hxIndex* jc = hxGetJc(result.get());
    EntryStorage stored = storageOf(result.get());

    hxSize count = 0;
    for (hxSize j = 0; j < n; ++j) {
        jc[j] = static_cast<hxIndex>(count);
        const double* columnRe = re + j * m;
        const double* columnIm = complex ? im + j * m : nullptr;
        for (hxSize k = 0; k < m; ++k) {
            // NaN compares unequal to 0, so it is stored; -0.0 compares equal.
            const bool nonzero = columnRe[k] != 0.0 || (complex && columnIm[k] != 0.0);
            if (!nonzero) continue;
            if (count == capacity) {
                grow(result.get(), total, fillFactor, capacity);
                stored = storageOf(result.get());
            }
            stored.pr[count] = columnRe[k];
            if (complex) stored.pi[count] = columnIm[k];
            stored.ir[count] = static_cast<hxIndex>(k);
            ++count;
        }
    }
    jc[n] = static_cast<hxIndex>(count);
    *out = result.release();
}
