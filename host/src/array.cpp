// Host arrays of the stand-in host: creation, destruction and accessors.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dorvhost/host.h"
#include "host_internal.h"

namespace dorvhost {

bool takeBlock(void* block);
void addBlock(void* block);
void dropBlock(void* block);

void* rawAlloc(std::size_t bytes) {
    void* p = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (!p) hxErrMsgIdAndTxt("host:outOfMemory", "Out of memory.");
    return p;
}

void rawFree(void* p) { std::free(p); }

HostArray* asHost(const hxArray* a) {
    if (!a) hxErrMsgIdAndTxt("host:nullArray", "A null array was passed to the host.");
    auto* h = static_cast<HostArray*>(const_cast<hxArray*>(a));
    if (h->magic != HostArray::kMagic)
        hxErrMsgIdAndTxt("host:badArray", "An array the host did not make (or has destroyed) was passed to it.");
    return h;
}

namespace {

std::size_t checkedBytes(hxSize count, std::size_t elementSize) {
    hxSize bytes = 0;
    if (__builtin_mul_overflow(count, elementSize, &bytes) || bytes > (hxSize{1} << 48))
        hxErrMsgIdAndTxt("host:arrayTooLarge", "Requested array exceeds the maximum size.");
    return static_cast<std::size_t>(bytes);
}

// Column starts need one more slot than there are columns.
hxSize startSlots(hxSize n) {
    if (n == ~hxSize{0}) hxErrMsgIdAndTxt("host:arrayTooLarge", "Requested array exceeds the maximum size.");
    return n + 1;
}

hxSize checkedCount(hxSize m, hxSize n) {
    hxSize count = 0;
    if (__builtin_mul_overflow(m, n, &count))
        hxErrMsgIdAndTxt("host:arrayTooLarge", "Requested array exceeds the maximum size.");
    return count;
}

// Allocates the descriptor and storage; counts as one allocation.
HostArray* newArray(std::vector<hxSize> dims, hxClassID classId, bool sparse, bool complex,
                    hxSize slots) {
    countAllocation();
    hxSize n = 1;
    for (std::size_t d = 1; d < dims.size(); ++d) n = checkedCount(n, dims[d]);
    std::size_t valueBytes = checkedBytes(slots, sizeof(double));
    std::size_t startBytes = sparse ? checkedBytes(startSlots(n), sizeof(hxIndex)) : 0;
    auto* a = new (std::nothrow) HostArray;
    if (!a) hxErrMsgIdAndTxt("host:outOfMemory", "Out of memory.");
    a->dims = std::move(dims);
    a->classId = classId;
    a->sparse = sparse;
    a->complex = complex;
    a->nzmax = slots;
    try {
        a->pr = static_cast<double*>(rawAlloc(valueBytes));
        if (complex) a->pi = static_cast<double*>(rawAlloc(valueBytes));
        if (sparse) {
            a->ir = static_cast<hxIndex*>(rawAlloc(checkedBytes(slots, sizeof(hxIndex))));
            a->jc = static_cast<hxIndex*>(rawAlloc(startBytes));
        }
    } catch (...) {
        rawFree(a->pr);
        rawFree(a->pi);
        rawFree(a->ir);
        delete a;
        throw;
    }
    noteArrayCreated(a);
    return a;
}

HostArray* newDense(hxSize m, hxSize n, hxClassID classId, hxComplexity complexity) {
    return newArray({m, n}, classId, false, complexity == hxCOMPLEX, checkedCount(m, n));
}

HostArray* newSparse(hxSize m, hxSize n, hxSize nzmax, hxClassID classId, hxComplexity complexity) {
    return newArray({m, n}, classId, true, complexity == hxCOMPLEX, nzmax);
}

hxSize columnsOf(const HostArray* a) {
    hxSize n = 1;
    for (std::size_t d = 1; d < a->dims.size(); ++d) n *= a->dims[d];
    return n;
}

}  // namespace

void destroyHostArray(HostArray* a) {
    noteArrayDestroyed(a);
    takeBlock(a->pr);
    takeBlock(a->pi);
    takeBlock(a->ir);
    rawFree(a->pr);
    rawFree(a->pi);
    rawFree(a->ir);
    rawFree(a->jc);
    a->magic = 0;
    delete a;
}

hxArray* createNumericArray(std::uint64_t ndims, const hxSize* dims, hxClassID classId,
                            hxComplexity complexity) {
    std::vector<hxSize> d(dims, dims + ndims);
    while (d.size() < 2) d.push_back(1);
    hxSize count = 1;
    for (hxSize s : d) count = checkedCount(count, s);
    return newArray(std::move(d), classId, false, complexity == hxCOMPLEX, count);
}

}  // namespace dorvhost

using dorvhost::asHost;
using dorvhost::HostArray;

const hxSize* hxArray::get_dimensions() const { return asHost(this)->dims.data(); }

hxArray* hxCreateNumericMatrix_730(hxSize m, hxSize n, hxClassID classId, hxComplexity complexity) {
    return dorvhost::newDense(m, n, classId, complexity);
}

hxArray* hxCreateDoubleMatrix_730(hxSize m, hxSize n, hxComplexity complexity) {
    return dorvhost::newDense(m, n, hxDOUBLE_CLASS, complexity);
}

hxArray* hxCreateSparse_730(hxSize m, hxSize n, hxSize nzmax, hxComplexity complexity) {
    return dorvhost::newSparse(m, n, nzmax, hxDOUBLE_CLASS, complexity);
}

hxArray* hxCreateSparseNumericMatrix(hxSize m, hxSize n, hxSize nzmax, hxClassID classId,
                                     hxComplexity complexity) {
    return dorvhost::newSparse(m, n, nzmax, classId, complexity);
}

hxArray* hxDuplicateArray(const hxArray* source) {
    const HostArray* s = asHost(source);
    HostArray* d = dorvhost::newArray(s->dims, s->classId, s->sparse, s->complex, s->nzmax);
    std::memcpy(d->pr, s->pr, s->nzmax * sizeof(double));
    if (s->complex) std::memcpy(d->pi, s->pi, s->nzmax * sizeof(double));
    if (s->sparse) {
        std::memcpy(d->ir, s->ir, s->nzmax * sizeof(hxIndex));
        std::memcpy(d->jc, s->jc, (dorvhost::columnsOf(s) + 1) * sizeof(hxIndex));
    }
    return d;
}

void hxDestroyArray(hxArray* a) {
    if (!a) return;
    dorvhost::destroyHostArray(asHost(a));
}

hxSize hxGetM(const hxArray* a) { return asHost(a)->dims[0]; }
hxSize hxGetN(const hxArray* a) { return dorvhost::columnsOf(asHost(a)); }

void hxSetM_730(hxArray* a, hxSize m) {
    HostArray* h = asHost(a);
    h->dims[0] = m;
}

void hxSetN_730(hxArray* a, hxSize n) {
    HostArray* h = asHost(a);
    if (h->sparse && n > dorvhost::columnsOf(h)) {
        // A sparse array needs a start for every column: grow jc, new columns empty.
        hxSize old = dorvhost::columnsOf(h);
        std::size_t bytes = dorvhost::checkedBytes(dorvhost::startSlots(n), sizeof(hxIndex));
        auto* jc = static_cast<hxIndex*>(std::realloc(h->jc, bytes));
        if (!jc) hxErrMsgIdAndTxt("host:outOfMemory", "Out of memory.");
        for (hxSize j = old + 1; j <= n; ++j) jc[j] = jc[old];
        h->jc = jc;
    }
    h->dims.resize(2);
    h->dims[1] = n;
}

bool hxIsEmpty(const hxArray* a) {
    for (hxSize d : asHost(a)->dims)
        if (d == 0) return true;
    return false;
}

bool hxIsSparse(const hxArray* a) { return asHost(a)->sparse; }
bool hxIsDouble(const hxArray* a) { return asHost(a)->classId == hxDOUBLE_CLASS; }
bool hxIsComplex(const hxArray* a) { return asHost(a)->complex; }
hxSize hxGetNumberOfDimensions(const hxArray* a) { return asHost(a)->dims.size(); }

double* hxGetPr(const hxArray* a) { return asHost(a)->pr; }
double* hxGetPi(const hxArray* a) { return asHost(a)->pi; }
hxIndex* hxGetIr(const hxArray* a) { return asHost(a)->ir; }
hxIndex* hxGetJc(const hxArray* a) { return asHost(a)->jc; }
hxSize hxGetNzmax(const hxArray* a) { return asHost(a)->nzmax; }
void hxSetNzmax(hxArray* a, hxSize nzmax) { asHost(a)->nzmax = nzmax; }

void hxSetPr(hxArray* a, double* block) {
    HostArray* h = asHost(a);
    dorvhost::takeBlock(block);
    h->pr = block;
}

void hxSetPi(hxArray* a, double* block) {
    HostArray* h = asHost(a);
    dorvhost::takeBlock(block);
    h->pi = block;
}

void hxSetIr_730(hxArray* a, hxIndex* block) {
    HostArray* h = asHost(a);
    dorvhost::takeBlock(block);
    h->ir = block;
}

void* hxMallocExCheck(std::size_t bytes) {
    dorvhost::countAllocation();
    void* p = dorvhost::rawAlloc(bytes);
    dorvhost::addBlock(p);
    return p;
}

void* hxRealloc(void* block, std::size_t bytes) {
    dorvhost::countAllocation();
    bool counted = block == nullptr || dorvhost::takeBlock(block);
    void* p = std::realloc(block, bytes == 0 ? 1 : bytes);
    if (!p) {
        if (counted && block) dorvhost::addBlock(block);
        hxErrMsgIdAndTxt("host:outOfMemory", "Out of memory.");
    }
    if (counted) dorvhost::addBlock(p);
    return p;
}

void hxFreeEx(void* block) {
    if (!block) return;
    dorvhost::dropBlock(block);
    std::free(block);
}

bool hxIsNaN(double x) { return std::isnan(x); }
