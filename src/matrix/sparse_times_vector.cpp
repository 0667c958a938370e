// OPTMatrix<double>::sparseTimesVector: this = A*x or A'*x for a sparse A.
#include <cstdint>
#include <iostream>

#include "dorvutil/matrix.h"
#include "hxarray.h"
#include "matrix/matrix_errors.h"

template <typename T>
void OPTMatrix<T>::sparseTimesVector(const OPTMatrix& A, const OPTMatrix& x, bool transposed) {
    if (x.numCols != 1) dorv::raiseMatrixError("x must be a column vector.");
    if (!transposed && A.numCols != x.numRows) {
        std::cout << "\nA.cols: " << A.numCols << " x.rows: " << x.numRows << std::endl;
        dorv::raiseMatrixError("Incompatible matrix-vector dimension for multiplication.");
    }
    if (transposed && A.numRows != x.numRows) {
        std::cout << "\nA.rows: " << A.numRows << " x.rows: " << x.numRows << std::endl;
        dorv::raiseMatrixError("Incompatible matrix-vector dimension for multiplication.");
    }
    // The kernels read A's compressed columns and x's values and write
    // straight into this matrix's values: refuse anything they would misread.
    if (!A.sparse) dorv::raiseMatrixError("Sparse matrix-vector product needs a sparse matrix A.");
    if (x.sparse) dorv::raiseMatrixError("Sparse matrix-vector product needs a dense vector x.");
    const std::uint64_t resultLength = transposed ? A.numCols : A.numRows;
    if (resultLength == 0) return;
    if (sparse || numel() < resultLength)
        dorv::raiseMatrixError("Result of the sparse matrix-vector product must be a dense matrix with room for the product.");
    // The plain product clears the result before it reads x.
    if (hostArray == x.hostArray)
        dorv::raiseMatrixError("Result of the sparse matrix-vector product must not share storage with x.");
    // A wraps an array here: without one it would be 0-by-0 and return above.
    const auto* ir = reinterpret_cast<const std::uint64_t*>(hxGetIr(A.hostArray));
    const auto* jc = reinterpret_cast<const std::uint64_t*>(hxGetJc(A.hostArray));
    if (transposed)
        ccsTransposeTimesVector(realValues, A.realValues, ir, jc, A.numRows, A.numCols, x.realValues);
    else
        ccsTimesVector(realValues, A.realValues, ir, jc, A.numRows, A.numCols, x.realValues);
}

template void OPTMatrix<double>::sparseTimesVector(const OPTMatrix<double>&, const OPTMatrix<double>&, bool);
