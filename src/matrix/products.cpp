// Matrix product and difference. Results are copies of pooled temporaries, so
// each holds its pool entry for as long as it lives.
#include "dorvutil/matrix.h"
#include "hxarray.h"
#include "hxelementwise.h"
#include "hxlinalg.h"
#include "matrix/matrix_errors.h"

OPTMatrix<double> operator*(const OPTMatrix<double>& A, const OPTMatrix<double>& B) {
    if (A.cols() != B.rows()) dorv::raiseMatrixError("Incompatible dimensions for matrix multiplication");
    if (A.isSparse()) {
        if (B.cols() != 1)
            dorv::raiseMatrixError("No efficient implementation for sparse matrix multiplication");
        OPTMatrix<double> product(A.rows(), 1, true);
        product.sparseTimesVector(A, B, false);
        return OPTMatrix<double>(product);
    }
    OPTMatrix<double> product(A.rows(), B.cols(), true);
    // A right operand that wraps no array is 0-by-0: the product has no elements.
    if (B.getHostArray()) mfMatrixMult(A.getHostArray(), B.getHostArray(), product.getHostArray());
    return OPTMatrix<double>(product);
}

OPTMatrix<double> operator-(const OPTMatrix<double>& A, const OPTMatrix<double>& B) {
    if (!A.hasEqualDims(B)) dorv::raiseMatrixError("Incompatible dimensions for matrix subtraction");
    if (A.isSparse()) dorv::raiseMatrixError("No efficient implementation for sparse");
    // Minus reads B's values as dense: a sparse B's values are its stored entries.
    if (B.isSparse())
        dorv::raiseMatrixError("No efficient implementation for sparse right operand of matrix subtraction");
    OPTMatrix<double> difference(B.rows(), B.cols(), true);
    Minus<double>(difference.getRealValues(), A.getRealValues(), B.getRealValues(), 1, 1, 1, A.numel());
    return OPTMatrix<double>(difference);
}
