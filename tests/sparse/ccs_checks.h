// Helpers shared by the sparse-format tests: reading a compressed-column host
// array back, checking that it is well formed, and building dense inputs.
#pragma once

#include <cstdint>
#include <vector>

#include "hxarray.h"

namespace sparsetest {

// The compressed-column contents of a sparse host array (the stored entries
// only, pi empty when real).
struct Ccs {
    hxSize rows = 0;
    hxSize cols = 0;
    hxSize capacity = 0;
    std::vector<hxIndex> jc;
    std::vector<hxIndex> ir;
    std::vector<double> pr;
    std::vector<double> pi;
};

// Reads the array after checking (with gtest failures) that it is sparse and
// well formed: jc[0] = 0, jc never decreases, jc[n] within the capacity, every
// row index inside the matrix. Entries are read only when that holds.
Ccs readCcs(const hxArray* a);

// A dense m-by-n host array with these column-major values (im empty: real).
hxArray* denseArray(hxSize m, hxSize n, const std::vector<double>& re, const std::vector<double>& im = {});

}  // namespace sparsetest
