// The few OPTMatrix<double> members the solver reads, instantiated here until
// the matrix type's own explicit instantiation is part of the library.
#include "dorvutil/matrix.h"

template std::uint64_t OPTMatrix<double>::rows() const;
template std::uint64_t OPTMatrix<double>::cols() const;
template std::uint64_t OPTMatrix<double>::numel() const;
template bool OPTMatrix<double>::isSparse() const;
template double* OPTMatrix<double>::getRealValues() const;
