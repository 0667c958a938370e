// Growing the entry storage of a sparse host array in place.
#pragma once

#include "hxarray.h"

namespace dorv {

// Moves the entry blocks (values, imaginary values if any, row indices) to
// room for `entries` entries; the stored entries are kept. The array keeps
// its identity, so only pointers taken from it before the call go stale.
inline void growSparseStorage(hxArray* array, hxSize entries) {
    hxSetPr(array, static_cast<double*>(hxRealloc(hxGetPr(array), entries * sizeof(double))));
    if (double* pi = hxGetPi(array))
        hxSetPi(array, static_cast<double*>(hxRealloc(pi, entries * sizeof(double))));
    hxSetIr_730(array, static_cast<hxIndex*>(hxRealloc(hxGetIr(array), entries * sizeof(hxIndex))));
    hxSetNzmax(array, entries);
}

}  // namespace dorv
