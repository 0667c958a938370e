// OPTMatrix<double>::getRow: one row as a 1-by-cols matrix.
#include <cstdint>

#include "dorvutil/matrix.h"
#include "hxarray.h"
#include "hxsparse.h"

template <typename T>
OPTMatrix<T> OPTMatrix<T>::getRow(std::uint64_t row) const {
    if (!sparse) {
        OPTMatrix rowMatrix(1, numCols, true);
        for (std::uint64_t j = 0; j < numCols; ++j) rowMatrix(0, j) = (*this)(row, j);
        return OPTMatrix(rowMatrix);
    }
    // The host extracts sparse rows. The index array, the host's row and the
    // copy's duplicate stay with the host call's clean-up.
    hxArray* extracted = nullptr;
    std::int32_t status = 1;   // a matrix that wraps no array has no rows
    if (hostArray) {
        hxArray* index = hxCreateDoubleMatrix_730(1, 1, hxREAL);
        hxGetPr(index)[0] = static_cast<double>(row);
        status = spRef5(hostArray, index, &extracted);
    }
    OPTMatrix wrapping(status == 0 ? extracted : hxCreateSparse_730(0, 0, 0, hxREAL));
    return OPTMatrix(wrapping);
}

template OPTMatrix<double> OPTMatrix<double>::getRow(std::uint64_t) const;
