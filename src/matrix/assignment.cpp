// OPTMatrix<double>::operator=: in place when the sizes agree, a new array of
// the target's own when an empty target takes a new size, an error otherwise.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>

#include "dorvutil/matrix.h"
#include "hxarray.h"
#include "matrix/matrix_errors.h"
#include "matrix/pool_lock.h"
#include "sparse/sparse_storage.h"

template <typename T>
OPTMatrix<T>& OPTMatrix<T>::operator=(const OPTMatrix& source) {
    if (hasEqualDims(source)) {
        copyValuesFrom(source);
    } else if (numel() != 0) {
        std::cout << "LHS Size: " << numRows << "-by-" << numCols << std::endl;
        std::cout << "RHS Size: " << source.numRows << "-by-" << source.numCols << std::endl;
        dorv::raiseMatrixError("Incompatible dimensions for matrix assignment");
    } else {
        takeSizeFrom(source);
    }
    return *this;
}

template <typename T>
void OPTMatrix<T>::copyValuesFrom(const OPTMatrix& source) {
    // Equal sizes without an array on one side mean 0-by-0: nothing to copy.
    // A shared array (self-assignment, pooled copies) already holds the values.
    if (!hostArray || !source.hostArray || hostArray == source.hostArray) return;
    if (sparse)
        copySparseFrom(source);
    else
        copyDenseFrom(source);
}

template <typename T>
void OPTMatrix<T>::copyDenseFrom(const OPTMatrix& source) {
    const std::uint64_t count = numel();
    if (!source.sparse) {
        std::copy_n(source.realValues, count, realValues);
        return;
    }
    // A sparse source scatters into the dense target: the values the target
    // then holds are exactly those the source represents.
    std::fill(realValues, realValues + count, T());
    const std::int64_t* ir = source.getIr();
    const std::int64_t* jc = source.getJc();
    for (std::uint64_t j = 0; j < numCols; ++j)
        for (std::int64_t k = jc[j]; k < jc[j + 1]; ++k)
            realValues[static_cast<std::uint64_t>(ir[k]) + j * numRows] = source.realValues[k];
}

template <typename T>
void OPTMatrix<T>::copySparseFrom(const OPTMatrix& source) {
    if (source.sparse) {
        // Copy the stored entries only, growing the target's room when the
        // source stores more than the target can hold.
        const std::int64_t* sourceJc = source.getJc();
        const auto entries = static_cast<std::uint64_t>(sourceJc[numCols]);
        reserveSparseEntries(entries);
        std::copy_n(source.realValues, entries, realValues);
        std::copy_n(source.getIr(), entries, getIr());
        std::copy_n(sourceJc, numCols + 1, getJc());
        return;
    }
    // A dense source is compressed into the target: its nonzeros, by column.
    const T* values = source.realValues;
    const auto nonzeros = static_cast<std::uint64_t>(
        std::count_if(values, values + numel(), [](T v) { return v != T(); }));
    reserveSparseEntries(nonzeros);
    std::int64_t* ir = getIr();
    std::int64_t* jc = getJc();
    std::int64_t next = 0;
    for (std::uint64_t j = 0; j < numCols; ++j) {
        jc[j] = next;
        for (std::uint64_t i = 0; i < numRows; ++i) {
            const T v = values[i + j * numRows];
            if (v == T()) continue;
            realValues[next] = v;
            ir[next] = static_cast<std::int64_t>(i);
            ++next;
        }
    }
    jc[numCols] = next;
}

template <typename T>
void OPTMatrix<T>::reserveSparseEntries(std::uint64_t entries) {
    if (entries <= hxGetNzmax(hostArray)) return;
    // The array keeps its identity; its blocks move, so realValues follows.
    dorv::growSparseStorage(hostArray, entries);
    realValues = hxGetPr(hostArray);
}

template <typename T>
void OPTMatrix<T>::takeSizeFrom(const OPTMatrix& source) {
    // Build the new array first: a failing host call leaves the target as it was.
    std::unique_ptr<std::uint64_t> cell(pooled || !useCount ? new std::uint64_t(0) : nullptr);
    hxArray* array = nullptr;
    if (!source.sparse) {
        array = hxCreateNumericMatrix_730(source.numRows, source.numCols, hxDOUBLE_CLASS, hxREAL);
        std::copy_n(source.realValues, source.numel(), hxGetPr(array));
    } else if (source.hostArray) {
        array = hxDuplicateArray(source.hostArray);
    } else {
        // A source that wraps no array is an empty sparse matrix.
        array = hxCreateSparseNumericMatrix(0, 0, 0, hxDOUBLE_CLASS, hxREAL);
    }
    hxSetArrayScope(array, 0);

    releaseArray();
    if (cell) useCount = cell.release();
    numRows = source.numRows;
    numCols = source.numCols;
    sparse = source.sparse;
    attachArray(array);
    wrapped = false;
}

template <typename T>
void OPTMatrix<T>::releaseArray() {
    if (pooled) {
        // Give the pool entry back; the entry keeps its array and its cell.
        const std::lock_guard<std::recursive_mutex> lock(dorv::poolLock());
        decrementUseCount();
        useCount = nullptr;
        pooled = false;
    } else if (!wrapped) {
        hxDestroyArray(hostArray);
    } else if (origin == Adopted && hostArray) {
        hxSetM_730(hostArray, 0);
        hxSetN_730(hostArray, 0);
        hxDestroyArray(hostArray);
    }
    // A wrapped caller's array is left alone.
    hostArray = nullptr;
    realValues = nullptr;
}

template OPTMatrix<double>& OPTMatrix<double>::operator=(const OPTMatrix<double>&);
template void OPTMatrix<double>::copyValuesFrom(const OPTMatrix<double>&);
template void OPTMatrix<double>::copyDenseFrom(const OPTMatrix<double>&);
template void OPTMatrix<double>::copySparseFrom(const OPTMatrix<double>&);
template void OPTMatrix<double>::reserveSparseEntries(std::uint64_t);
template void OPTMatrix<double>::takeSizeFrom(const OPTMatrix<double>&);
template void OPTMatrix<double>::releaseArray();
