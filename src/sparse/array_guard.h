// Ownership of a host array while an operation is still filling it: if a host
// error abandons the operation, the half-built array is destroyed instead of
// being left to the caller, who never sees it.
#pragma once

#include "hxarray.h"

namespace dorv {

class ArrayUnderConstruction {
public:
    explicit ArrayUnderConstruction(hxArray* array) : array_(array) {}
    ~ArrayUnderConstruction() {
        if (array_) hxDestroyArray(array_);
    }
    ArrayUnderConstruction(const ArrayUnderConstruction&) = delete;
    ArrayUnderConstruction& operator=(const ArrayUnderConstruction&) = delete;

    hxArray* get() const { return array_; }
    // The array is complete: the caller owns it from now on.
    hxArray* release() {
        hxArray* done = array_;
        array_ = nullptr;
        return done;
    }

private:
    hxArray* array_;
};

}  // namespace dorv
