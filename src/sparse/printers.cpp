// Line-by-line printers of triplet and compressed-column data on standard
// output; every line is flushed so that it interleaves with the host console.
#include <iostream>

#include "dorvutil/sparse.h"

void printTripletSparse(std::uint64_t nnz, const std::int64_t* rowIndex, const std::int64_t* colIndex,
                        const double* values) {
    for (std::uint64_t i = 0; i < nnz; ++i)
        std::cout << "(" << rowIndex[i] << "," << colIndex[i] << ") :" << values[i] << std::endl;
}

void printCCSformatSparse(std::uint64_t nStarts, std::uint64_t nnz, const std::int64_t* ir,
                          const std::int64_t* jc, const double* pr) {
    for (std::uint64_t i = 0; i < nnz; ++i) std::cout << "(" << ir[i] << ") :" << pr[i] << std::endl;
    for (std::uint64_t i = 0; i < nStarts; ++i)
        std::cout << "(" << static_cast<std::int64_t>(i) << ") :" << jc[i] << std::endl;
}
