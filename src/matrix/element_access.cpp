// OPTMatrix<double>::operator(): checked zero-based access; dense by one index
// computation, sparse by a scan of one column.
#include <cstdint>
#include <cstring>

#include "dorvutil/frame.h"
#include "dorvutil/matrix.h"
#include "hxarray.h"

namespace {

// Prints on the host console and raises, as every failed check does.
[[noreturn]] void raiseIndexError(const char* text) {
    dorvAssert(false, text);
    __builtin_unreachable();   // dorvAssert(false, ...) does not return
}

}  // namespace

template <typename T>
const T& OPTMatrix<T>::elementAt(std::uint64_t row, std::uint64_t col) const {
    if (row >= numRows) raiseIndexError("Index exceed number of row.");
    if (col >= numCols) raiseIndexError("Index exceed number of columns.");
    if (!sparse) return realValues[row + col * numRows];
    // Entries the matrix does not store read as the shared zero. It is reset
    // here, so a write through an earlier such reference is never seen again;
    // only when it was written (-0.0 included), so that threads reading it
    // at once do not write it at once.
    const T zero = T();
    if (std::memcmp(&sharedZero, &zero, sizeof zero) != 0) sharedZero = zero;
    if (hxIsEmpty(hostArray)) return sharedZero;
    const std::int64_t* ir = hxGetIr(hostArray);
    const std::int64_t* jc = hxGetJc(hostArray);
    const auto wanted = static_cast<std::int64_t>(row);
    for (std::int64_t k = jc[col]; k < jc[col + 1]; ++k)
        if (ir[k] == wanted) return realValues[k];
    return sharedZero;
}

template <typename T>
T& OPTMatrix<T>::operator()(std::uint64_t row, std::uint64_t col) {
    return const_cast<T&>(elementAt(row, col));
}

template <typename T>
const T& OPTMatrix<T>::operator()(std::uint64_t row, std::uint64_t col) const {
    return elementAt(row, col);
}

template const double& OPTMatrix<double>::elementAt(std::uint64_t, std::uint64_t) const;
template double& OPTMatrix<double>::operator()(std::uint64_t, std::uint64_t);
template const double& OPTMatrix<double>::operator()(std::uint64_t, std::uint64_t) const;
