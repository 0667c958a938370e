// ArrayHolder: sole owner of one host array, out of the host's clean-up.
#include "dorvutil/matrix.h"
#include "hxarray.h"

namespace {

hxArray* takeOutOfCleanUp(hxArray* array) {
    if (array) hxSetArrayScope(array, 0);
    return array;
}

}  // namespace

ArrayHolder::ArrayHolder(hxArray* array) : array_(takeOutOfCleanUp(array)) {}

ArrayHolder& ArrayHolder::operator=(ArrayHolder&& other) noexcept {
    if (this != &other) {
        if (array_) hxDestroyArray(array_);
        array_ = other.array_;
        other.array_ = nullptr;
    }
    return *this;
}

ArrayHolder::~ArrayHolder() {
    if (array_) hxDestroyArray(array_);
}

ArrayHolder ArrayHolder::createSparse(std::uint64_t rows, std::uint64_t cols, std::uint64_t nzmax) {
    return ArrayHolder(hxCreateSparseNumericMatrix(rows, cols, nzmax, hxDOUBLE_CLASS, hxREAL));
}

hxArray* ArrayHolder::release() noexcept {
    hxArray* array = array_;
    array_ = nullptr;
    return array;
}

void ArrayHolder::reset(hxArray* array) {
    if (array == array_) return;
    if (array_) hxDestroyArray(array_);
    // Like construction: the holder alone decides when the array goes.
    array_ = takeOutOfCleanUp(array);
}
