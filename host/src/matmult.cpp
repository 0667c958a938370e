// Host linear algebra: the matrix product out = left * right through BLAS.
#include <cblas.h>

#include <algorithm>
#include <climits>

#include "dorvhost/host.h"
#include "host_internal.h"
#include "hxlinalg.h"

namespace {

using dorvhost::HostArray;

// Reference BLAS takes 32-bit sizes.
blasint blasSize(hxSize size) {
    if (size > static_cast<hxSize>(INT_MAX))
        hxErrMsgIdAndTxt("host:arrayTooLarge", "Matrix too large for the product.");
    return static_cast<blasint>(size);
}

// Each column of out is a combination of the columns of left that the
// column of the sparse right operand selects.
void denseTimesSparse(const HostArray* left, const HostArray* right, HostArray* out, hxSize m,
                      hxSize n) {
    const blasint rows = blasSize(m);
    for (hxSize j = 0; j < n; ++j) {
        double* column = out->pr + j * m;
        std::fill(column, column + m, 0.0);
        for (hxIndex p = right->jc[j]; p < right->jc[j + 1]; ++p)
            cblas_daxpy(rows, right->pr[p], left->pr + static_cast<hxSize>(right->ir[p]) * m, 1,
                        column, 1);
    }
}

}  // namespace

void mfMatrixMult(const hxArray* left, const hxArray* right, hxArray* out) {
    const HostArray* a = dorvhost::asHost(left);
    const HostArray* b = dorvhost::asHost(right);
    HostArray* c = dorvhost::asHost(out);
    if (a->sparse || c->sparse)
        hxErrMsgIdAndTxt("host:notDense", "Matrix product needs a dense left operand and result.");
    if (a->complex || b->complex || c->complex)
        hxErrMsgIdAndTxt("host:complexNotSupported", "Matrix product of complex arrays is not supported.");
    const hxSize m = hxGetM(left);
    const hxSize k = hxGetN(left);
    const hxSize n = hxGetN(right);
    if (hxGetM(right) != k || hxGetM(out) != m || hxGetN(out) != n)
        hxErrMsgIdAndTxt("host:dimensionMismatch", "Matrix dimensions must agree.");
    hxSize count = 0;
    if (__builtin_mul_overflow(m, n, &count) || c->nzmax < count)
        hxErrMsgIdAndTxt("host:dimensionMismatch", "Result storage is smaller than the product.");
    if (m == 0 || n == 0) return;
    if (b->sparse) {
        denseTimesSparse(a, b, c, m, n);
    } else if (k == 0) {
        std::fill(c->pr, c->pr + count, 0.0);
    } else {
        cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, blasSize(m), blasSize(n), blasSize(k),
                    1.0, a->pr, blasSize(m), b->pr, blasSize(k), 0.0, c->pr, blasSize(m));
    }
}
