// Host array library: the operations dorvutil calls on host arrays.
// Declarations only; the host (here the stand-in under host/) defines them.
#pragma once

#include <cstddef>
#include <cstdint>

using hxSize = std::uint64_t;   // dimensions and counts
using hxIndex = std::int64_t;   // sparse row indices and column starts

// Element class codes. The library passes only hxDOUBLE_CLASS.
enum hxClassID : std::int32_t {
    hxUNKNOWN_CLASS = 0,
    hxDOUBLE_CLASS = 6,
    hxSINGLE_CLASS = 7,
    hxINT32_CLASS = 12,
};

enum hxComplexity : std::int32_t { hxREAL = 0, hxCOMPLEX = 1 };

// Opaque host array: dense (column-major) or sparse (compressed-column).
class hxArray {
public:
    // Sizes of every dimension; entry 0 is the row count.
    const hxSize* get_dimensions() const;

    hxArray(const hxArray&) = delete;
    hxArray& operator=(const hxArray&) = delete;

protected:
    hxArray() = default;
    ~hxArray() = default;
};

// Creation and destruction. Each create returns a valid array or raises the
// host error; none returns null.
hxArray* hxCreateNumericMatrix_730(hxSize m, hxSize n, hxClassID classId, hxComplexity complexity);
hxArray* hxCreateDoubleMatrix_730(hxSize m, hxSize n, hxComplexity complexity);
hxArray* hxCreateSparse_730(hxSize m, hxSize n, hxSize nzmax, hxComplexity complexity);
hxArray* hxCreateSparseNumericMatrix(hxSize m, hxSize n, hxSize nzmax, hxClassID classId,
                                     hxComplexity complexity);
hxArray* hxDuplicateArray(const hxArray* a);
void hxDestroyArray(hxArray* a);
// Scope 0 takes the array out of the host's automatic clean-up.
void hxSetArrayScope(hxArray* a, int scope);

// Shape.
hxSize hxGetM(const hxArray* a);
hxSize hxGetN(const hxArray* a);
void hxSetM_730(hxArray* a, hxSize m);   // storage stays in place
void hxSetN_730(hxArray* a, hxSize n);
bool hxIsEmpty(const hxArray* a);

// Classification.
bool hxIsSparse(const hxArray* a);
bool hxIsDouble(const hxArray* a);
bool hxIsComplex(const hxArray* a);
hxSize hxGetNumberOfDimensions(const hxArray* a);

// Storage, written in place.
double* hxGetPr(const hxArray* a);
double* hxGetPi(const hxArray* a);   // null when real
hxIndex* hxGetIr(const hxArray* a);
hxIndex* hxGetJc(const hxArray* a);
hxSize hxGetNzmax(const hxArray* a);
void hxSetNzmax(hxArray* a, hxSize nzmax);
// The array takes over the block (from hxMallocExCheck or hxRealloc); the block
// it held before is not freed, since callers pass a block hxRealloc returned.
void hxSetPr(hxArray* a, double* block);
void hxSetPi(hxArray* a, double* block);
void hxSetIr_730(hxArray* a, hxIndex* block);

// Host memory blocks.
void* hxMallocExCheck(std::size_t bytes);   // never null
void* hxRealloc(void* block, std::size_t bytes);
void hxFreeEx(void* block);

bool hxIsNaN(double x);

// The host error call. Neither returns: the host unwinds the call in progress.
// The text is taken literally, never as a format.
[[noreturn]] void hxErrMsgIdAndTxt(const char* identifier, const char* text);
[[noreturn]] void hxErrMsgTxt(const char* identifier, const char* text);
