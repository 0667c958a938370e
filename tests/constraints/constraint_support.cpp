/*
 * Turns values written row by row into host arrays and matrices, and reads matrices back in the
 * same order, so that a test can compare plain lists. The dense and sparse builders both fetch
 * their values through one lookup, which makes a short list end in zeros in either form.
 */
#include "constraint_support.h"

#include "hxarray.h"

namespace constrtest {

namespace {
double at(const std::vector<double>& byRow, std::uint64_t cols, std::uint64_t i, std::uint64_t j) {
    const std::uint64_t k = i * cols + j;
    return k < byRow.size() ? byRow[k] : 0.0;
}
}  // namespace

hxArray* dense(std::uint64_t rows, std::uint64_t cols, const std::vector<double>& byRow) {
    hxArray* a = hxCreateNumericMatrix_730(rows, cols, hxDOUBLE_CLASS, hxREAL);
    double* pr = hxGetPr(a);
    // The host stores by column: a 2-by-3 list 1 to 6 is laid out as 1, 4, 2, 5, 3, 6.
    for (std::uint64_t j = 0; j < cols; ++j)
        for (std::uint64_t i = 0; i < rows; ++i) pr[i + j * rows] = at(byRow, cols, i, j);
    return a;
}

hxArray* sparse(std::uint64_t rows, std::uint64_t cols, const std::vector<double>& byRow) {
    std::uint64_t nnz = 0;
    for (double v : byRow) nnz += v != 0.0;
    hxArray* a = hxCreateSparse_730(rows, cols, nnz, hxREAL);
    double* pr = hxGetPr(a);
    hxIndex* ir = hxGetIr(a);
    hxIndex* jc = hxGetJc(a);
    hxIndex k = 0;
    // jc[j] is where column j starts in pr and ir. The 1-by-3 row 1, 0, 2 gives jc = 0, 1, 1, 2,
    // the empty column repeating its start.
    for (std::uint64_t j = 0; j < cols; ++j) {
        jc[j] = k;
        for (std::uint64_t i = 0; i < rows; ++i) {
            const double v = at(byRow, cols, i, j);
            if (v == 0.0) continue;
            pr[k] = v;
            ir[k++] = static_cast<hxIndex>(i);
        }
    }
    jc[cols] = k;
    return a;
}

hxArray* column(const std::vector<double>& values) { return dense(values.size(), 1, values); }

OPTMatrix<double> point(const std::vector<double>& values) {
    OPTMatrix<double> x(values.size(), 1, false);
    for (std::uint64_t i = 0; i < values.size(); ++i) x(i, 0) = values[i];
    return x;
}

std::vector<double> elements(const OPTMatrix<double>& m) {
    std::vector<double> result;
    for (std::uint64_t i = 0; i < m.rows(); ++i)
        for (std::uint64_t j = 0; j < m.cols(); ++j) result.push_back(m(i, j));
    return result;
}

}  // namespace constrtest
