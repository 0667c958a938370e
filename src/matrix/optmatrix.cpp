// OPTMatrix<double>: class-wide state, construction, destruction and the
// accessors of the host array.
#include <cstdint>
#include <memory>

#include "dorvutil/matrix.h"
#include "hxarray.h"
#include "matrix/matrix_errors.h"
#include "matrix/pool_lock.h"

template <typename T>
std::atomic<std::int32_t> OPTMatrix<T>::instanceCounter{100};
template <typename T>
T OPTMatrix<T>::sharedZero = T();
template <typename T>
MatrixPool* OPTMatrix<T>::pool = nullptr;

namespace {

constexpr std::int64_t copyInstanceOffset = 1000;

// Two's-complement wrap: ids set through setInstanceId may be anything.
std::int64_t copyInstanceId(std::int64_t sourceId) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(sourceId) +
                                     static_cast<std::uint64_t>(copyInstanceOffset));
}

}  // namespace

template <typename T>
std::int32_t OPTMatrix<T>::getInstanceCounter() {
    return instanceCounter;
}

template <typename T>
void OPTMatrix<T>::setInstanceCounter(std::int32_t value) {
    instanceCounter = value;
}

template <typename T>
std::int32_t OPTMatrix<T>::nextInstanceId() {
    // Long runs create more than 2^31 matrices: the atomic increment wraps
    // (two's complement) instead of overflowing. Threads draw distinct
    // numbers from the one counter.
    const std::uint32_t before = static_cast<std::uint32_t>(instanceCounter.fetch_add(1));
    return static_cast<std::int32_t>(before + 1u);
}

template <typename T>
MatrixPool*& OPTMatrix<T>::poolPointer() {
    return pool;
}

template <typename T>
OPTMatrix<T>::OPTMatrix(std::uint64_t rows, std::uint64_t cols, bool fromPool)
    : numRows(rows),
      numCols(cols),
      instanceId(nextInstanceId()),
      hostArray(nullptr),
      realValues(nullptr),
      isCopy(false),
      useCount(nullptr),
      sparse(false),
      pooled(fromPool),
      wrapped(false),
      origin(Created) {
    if (fromPool) {
        // Taking the entry and counting this matrix in are one step for the
        // other threads.
        const std::lock_guard<std::recursive_mutex> lock(dorv::poolLock());
        OPTMatrix<double>* entry = MatrixPool::instance()->acquire(rows, cols);
        hostArray = entry->hostArray;
        realValues = hxGetPr(hostArray);
        useCount = entry->useCount;
        ++*useCount;
    } else {
        auto cell = std::make_unique<std::uint64_t>(0);
        hostArray = hxCreateNumericMatrix_730(rows, cols, hxDOUBLE_CLASS, hxREAL);
        realValues = hxGetPr(hostArray);
        useCount = cell.release();
    }
    hxSetArrayScope(hostArray, 0);
}

template <typename T>
OPTMatrix<T>::OPTMatrix(hxArray* array)
    : numRows(0),
      numCols(0),
      instanceId(0),
      hostArray(array),
      realValues(nullptr),
      isCopy(false),
      useCount(nullptr),
      sparse(true),
      pooled(false),
      wrapped(true),
      origin(Wrapped) {
    if (array) {
        realValues = hxGetPr(array);
        numRows = array->get_dimensions()[0];
        numCols = hxGetN(array);
        sparse = hxIsSparse(array);
        useCount = new std::uint64_t(0);
    }
    instanceId = nextInstanceId();
}

template <typename T>
OPTMatrix<T>::OPTMatrix(const OPTMatrix& source)
    : numRows(source.numRows),
      numCols(source.numCols),
      instanceId(copyInstanceId(source.instanceId)),
      hostArray(nullptr),
      realValues(nullptr),
      isCopy(true),
      useCount(nullptr),
      sparse(source.sparse),
      pooled(source.pooled),
      wrapped(source.wrapped),
      origin(source.origin) {
    if (pooled) {
        const std::lock_guard<std::recursive_mutex> lock(dorv::poolLock());
        hostArray = source.hostArray;
        realValues = source.realValues;
        useCount = source.useCount;
        ++*useCount;
    } else if (source.hostArray) {
        auto cell = std::make_unique<std::uint64_t>(0);
        hostArray = hxDuplicateArray(source.hostArray);
        realValues = hxGetPr(hostArray);
        useCount = cell.release();
        // A copy that destroys its duplicate must also be the only one to: left
        // under the host's clean-up, the array would be freed twice once the
        // copy outlived the host call. A wrapping copy never destroys its
        // duplicate, so that one stays with the clean-up.
        if (!wrapped || origin == Adopted) hxSetArrayScope(hostArray, 0);
    }
    // A source that wraps no array gives a copy that wraps none either.
}

template <typename T>
OPTMatrix<T>::~OPTMatrix() {
    if (!pooled) delete useCount;   // a pool entry's cell stays with the entry
    releaseArray();
}

template <typename T>
std::int64_t* OPTMatrix<T>::getIr() const {
    return hostArray ? hxGetIr(hostArray) : nullptr;
}

template <typename T>
std::int64_t* OPTMatrix<T>::getJc() const {
    return hostArray ? hxGetJc(hostArray) : nullptr;
}

template <typename T>
std::uint64_t OPTMatrix<T>::getNzmax() const {
    return hostArray ? hxGetNzmax(hostArray) : 0;
}

template <typename T>
void OPTMatrix<T>::reshape(std::uint64_t rows, std::uint64_t cols) {
    if (!hostArray) dorv::raiseMatrixError("Cannot reshape a matrix that wraps no array.");
    std::uint64_t count = 0;
    if (!sparse && (__builtin_mul_overflow(rows, cols, &count) || count > hxGetNzmax(hostArray)))
        dorv::raiseMatrixError("Reshape exceeds the storage of the matrix.");
    hxSetM_730(hostArray, rows);
    hxSetN_730(hostArray, cols);
    numRows = rows;
    numCols = cols;
}

template <typename T>
void OPTMatrix<T>::attachArray(hxArray* array) {
    hostArray = array;
    realValues = array ? hxGetPr(array) : nullptr;
}

template <typename T>
void OPTMatrix<T>::destroyArray() {
    if (!hostArray) return;
    hxDestroyArray(hostArray);
    hostArray = nullptr;
    realValues = nullptr;
}

template class OPTMatrix<double>;
