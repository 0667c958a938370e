// Sparse-format utilities: conversions to compressed-column host arrays, a
// tridiagonal triplet builder, and printers. Arrays they create belong to the
// caller, who destroys them with hxDestroyArray.
#pragma once

#include <cstdint>

#include "dorvutil/export.h"

class hxArray;

// Dense (real or complex) two-dimensional double array -> new sparse array in *out.
DORVUTIL_EXPORT void fullToSparseKX(const hxArray* full, hxArray** out);

// Triplets in column-major order (rows increasing inside a column), indices
// counted from 0 (zeroBased) or 1 -> new real nRows-by-nCols sparse array.
// Note the argument order: columns before rows.
DORVUTIL_EXPORT hxArray* tripletToCCS(const std::int64_t* rowIndex, const std::int64_t* colIndex,
                                      const double* values, std::uint64_t nnz, std::uint64_t nCols,
                                      std::uint64_t nRows, bool zeroBased);

// The n-by-n tridiagonal matrix with 3 on the diagonal and -1 beside it, as
// 3n-2 triplets in row-major order (the arrays must hold that many entries).
DORVUTIL_EXPORT void createTridiagSparseTriplet(std::uint64_t n, std::int64_t* rowIndex,
                                                std::int64_t* colIndex, double* values,
                                                bool zeroBased);

// One line per triplet on standard output: "(row,col) :value".
DORVUTIL_EXPORT void printTripletSparse(std::uint64_t nnz, const std::int64_t* rowIndex,
                                        const std::int64_t* colIndex, const double* values);
// The entries "(row) :value", then the column starts "(i) :jc[i]".
DORVUTIL_EXPORT void printCCSformatSparse(std::uint64_t nStarts, std::uint64_t nnz,
                                          const std::int64_t* ir, const std::int64_t* jc,
                                          const double* pr);
