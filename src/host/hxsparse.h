// Host sparse-matrix library.
#pragma once

#include <cstdint>

class hxArray;

// Row extraction: row number I (a 1-by-1 double array, counted from 0) of the
// sparse array S as a new 1-by-n sparse array in *out. Returns 0 on success and
// a non-zero status (leaving *out alone) when S is not sparse or the row is
// out of range.
std::int32_t spRef5(const hxArray* S, const hxArray* I, hxArray** out);
