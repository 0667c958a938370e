// The matrix value type OPTMatrix<double>, its workspace pool and its arithmetic.
//
// A matrix keeps its elements in a host array and holds it in one of four ways:
//   own       - created the array and destroys it at its end;
//   pooled    - shares the array and use-count cell of a MatrixPool entry;
//   wrapping  - borrows a caller's array and never destroys it;
//   adopting  - (origin Adopted, set only through setOrigin) destroys a wrapped
//               array at its end after shrinking it to 0-by-0.
// Copies of pooled matrices share storage; copies of any other kind duplicate
// the array. A copy that destroys its duplicate (of an own or adopting matrix)
// takes it out of the host's clean-up. A copy of a wrapping matrix holds a
// duplicate it never destroys: that one is freed by the host's clean-up scope,
// so such a copy (and a sparse row from getRow) must not outlive the host call
// that made it.
//
// Checks raise the host error "dorv:dorvQelError:unhandledError". Beyond the
// size rules, operands the storage cannot serve are refused rather than read
// or written out of bounds: a same-size assignment converts between dense and
// sparse and grows a sparse target's room as needed, and an empty pooled or
// wrapping target that takes a new size gives its entry back (or leaves the
// caller's array alone) and owns a new array.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "dorvutil/export.h"

class hxArray;
class MatrixPool;

template <typename T>
class DORVUTIL_EXPORT OPTMatrix {
public:
    enum Origin : std::int32_t { Created = 0, Wrapped = 1, Adopted = 2 };

    // Dense rows-by-cols; elements are not set. With fromPool the storage is a
    // pool entry's, else a new array of the matrix's own.
    OPTMatrix(std::uint64_t rows, std::uint64_t cols, bool fromPool);
    // Wraps a caller's array (may be null: a 0-by-0 matrix flagged sparse).
    explicit OPTMatrix(hxArray* array);
    OPTMatrix(const OPTMatrix& source);
    ~OPTMatrix();
    OPTMatrix& operator=(const OPTMatrix& source);

    // Zero-based element access with index checks. For an entry a sparse
    // matrix does not store, the shared zero is returned: it is reset to 0.0
    // on every such access, so a write through it never reaches later reads.
    T& operator()(std::uint64_t row, std::uint64_t col);
    const T& operator()(std::uint64_t row, std::uint64_t col) const;

    std::uint64_t rows() const { return numRows; }
    std::uint64_t cols() const { return numCols; }
    bool isSparse() const { return sparse; }

    // This = A * x or A' * x for a sparse A and a dense column x; this must
    // already hold rows(A) (plain) or cols(A) (transposed) values.
    void sparseTimesVector(const OPTMatrix& A, const OPTMatrix& x, bool transposed);
    // Row `row` (zero-based) as a 1-by-cols matrix: pooled dense for a dense
    // matrix, a wrapping copy of the host's row for a sparse one.
    OPTMatrix getRow(std::uint64_t row) const;

    // Field access for solver modules.
    std::uint64_t getNumRows() const { return numRows; }
    std::uint64_t getNumCols() const { return numCols; }
    std::int64_t getInstanceId() const { return instanceId; }
    hxArray* getHostArray() const { return hostArray; }
    T* getRealValues() const { return realValues; }
    std::uint64_t* getUseCountCell() const { return useCount; }
    bool getSparse() const { return sparse; }
    bool getPooled() const { return pooled; }
    bool getWrapped() const { return wrapped; }
    Origin getOrigin() const { return origin; }
    void setNumRows(std::uint64_t value) { numRows = value; }
    void setNumCols(std::uint64_t value) { numCols = value; }
    void setInstanceId(std::int64_t value) { instanceId = value; }
    void setHostArray(hxArray* value) { hostArray = value; }
    void setRealValues(T* value) { realValues = value; }
    void setIsCopy(bool value) { isCopy = value; }
    void setUseCountCell(std::uint64_t* value) { useCount = value; }
    void setSparse(bool value) { sparse = value; }
    void setPooled(bool value) { pooled = value; }
    void setWrapped(bool value) { wrapped = value; }
    void setOrigin(Origin value) { origin = value; }

    // Sparse storage of the host array (null or 0 without an array).
    std::int64_t* getIr() const;
    std::int64_t* getJc() const;
    std::uint64_t getNzmax() const;

    bool hasEqualDims(const OPTMatrix& other) const {
        return numRows == other.numRows && numCols == other.numCols;
    }
    std::uint64_t numel() const { return numRows * numCols; }
    // Sets the shape of the matrix and of its array; storage stays in place,
    // so a dense matrix cannot grow past the values its array holds.
    void reshape(std::uint64_t rows, std::uint64_t cols);

    // The use-count cell (absent in a matrix that wraps no array: reads 0).
    std::uint64_t getUseCount() const { return useCount ? *useCount : 0; }
    void setUseCount(std::uint64_t value) { if (useCount) *useCount = value; }
    void incrementUseCount() { if (useCount) ++*useCount; }
    void decrementUseCount() { if (useCount && *useCount) --*useCount; }
    bool isInUse() const { return getUseCount() > 0; }

    // Sets hostArray and realValues (both null for a null array).
    void attachArray(hxArray* array);
    // Destroys the array, if any; hostArray and realValues become null.
    void destroyArray();

    // Class-wide state, one for the process. The counter is atomic: every
    // thread's matrices get distinct numbers (a thread alone sees them
    // follow each other as before). The pool is shared under a lock; the
    // use-count helpers above are not locked: on a pooled matrix, call them
    // only while no other thread uses the pool.
    static std::int32_t getInstanceCounter();
    static void setInstanceCounter(std::int32_t value);
    // Increments the counter (wrapping past the largest int32) and returns it.
    static std::int32_t nextInstanceId();
    static MatrixPool*& poolPointer();

private:
    // Same-size assignment into the target's storage, in the target's form.
    void copyValuesFrom(const OPTMatrix& source);
    void copyDenseFrom(const OPTMatrix& source);
    void copySparseFrom(const OPTMatrix& source);
    // Makes room for `entries` stored entries in a sparse target's array.
    void reserveSparseEntries(std::uint64_t entries);
    // Size-changing assignment into an empty target: it ends up owning a new
    // array shaped like the source.
    void takeSizeFrom(const OPTMatrix& source);
    // Gives up the array: a pool entry goes back to the pool, an own or
    // adopted array is destroyed, a caller's wrapped array is left alone.
    void releaseArray();
    const T& elementAt(std::uint64_t row, std::uint64_t col) const;

    std::uint64_t numRows;
    std::uint64_t numCols;
    std::int64_t instanceId;
    hxArray* hostArray;
    T* realValues;
    bool isCopy;
    std::uint64_t* useCount;
    bool sparse;
    bool pooled;
    bool wrapped;
    Origin origin;

    static std::atomic<std::int32_t> instanceCounter;
    static T sharedZero;
    static MatrixPool* pool;
};

extern template class OPTMatrix<double>;

// The process-wide pool of reusable dense workspaces. Entries are own dense
// matrices; an entry is free while its use-count cell holds 0. Entries only
// accumulate and only shrink (a reshape to fewer elements lowers what they can
// serve), and the pool lives until the process ends. Every thread draws from
// it: its operations, and the pooled matrices' construction, copy and end,
// hold one lock, so that two threads never take the same entry; a thread
// alone sees the same entries and cursor as if it were the only one. The
// accessors below read without it.
class DORVUTIL_EXPORT MatrixPool {
public:
    static MatrixPool* instance();
    // A free entry with at least rows*cols elements (searched cyclically from
    // the cursor, at most entryCount probes), reshaped; else a new entry.
    OPTMatrix<double>* acquire(std::uint64_t rows, std::uint64_t cols);
    OPTMatrix<double>* addEntry(std::uint64_t rows, std::uint64_t cols);
    OPTMatrix<double>* next();

    std::uint64_t getEntryCount() const { return entryCount; }
    std::uint64_t getCursor() const { return cursor; }
    OPTMatrix<double>* getEntry(std::uint64_t index) const { return entries.at(index); }

private:
    MatrixPool() = default;

    std::vector<OPTMatrix<double>*> entries;
    std::uint64_t entryCount = 0;
    std::uint64_t cursor = 0;
};

// Owner of one host array, taken out of the host's clean-up.
class DORVUTIL_EXPORT ArrayHolder {
public:
    ArrayHolder() noexcept : array_(nullptr) {}
    explicit ArrayHolder(hxArray* array);
    ArrayHolder(ArrayHolder&& other) noexcept : array_(other.array_) { other.array_ = nullptr; }
    ArrayHolder& operator=(ArrayHolder&& other) noexcept;
    ArrayHolder(const ArrayHolder&) = delete;
    ArrayHolder& operator=(const ArrayHolder&) = delete;
    ~ArrayHolder();

    // A new real sparse double array with room for nzmax entries.
    static ArrayHolder createSparse(std::uint64_t rows, std::uint64_t cols, std::uint64_t nzmax);
    hxArray* get() const noexcept { return array_; }
    hxArray* release() noexcept;
    void reset(hxArray* array = nullptr);

private:
    hxArray* array_;
};

// Arithmetic. Results are pooled dense matrices that hold their entry while
// they live.
DORVUTIL_EXPORT OPTMatrix<double> operator*(const OPTMatrix<double>& A, const OPTMatrix<double>& B);
DORVUTIL_EXPORT OPTMatrix<double> operator-(const OPTMatrix<double>& A, const OPTMatrix<double>& B);

// y = A*x (y of length m) and y = A'*x (y of length n) over compressed columns.
DORVUTIL_EXPORT void ccsTimesVector(double* y, const double* pr, const std::uint64_t* ir,
                                    const std::uint64_t* jc, std::uint64_t m, std::uint64_t n,
                                    const double* x);
DORVUTIL_EXPORT void ccsTransposeTimesVector(double* y, const double* pr, const std::uint64_t* ir,
                                             const std::uint64_t* jc, std::uint64_t m,
                                             std::uint64_t n, const double* x);
