// OPTMatrix::operator=: in-place copies of equal sizes (in the target's form),
// the size-mismatch report, and new sizes for empty targets of every kind.
#include <algorithm>

#include "matrix_fixture.h"
#include "testdata.h"

namespace {

using dorvtest::denseArray;
using dorvtest::elementsOf;
using dorvtest::MatrixTest;
using dorvtest::sparseArray;
using Matrix = OPTMatrix<double>;

const char* const kId = "dorv:dorvQelError:unhandledError";

using AssignmentTest = MatrixTest;

TEST_F(AssignmentTest, EqualSizesCopyIntoTheTargetsStorage) {
    Matrix target(2, 3, false);
    hxArray* array = target.getHostArray();
    const std::int64_t id = target.getInstanceId();
    Matrix source(denseArray(2, 3, {1, 2, 3, 4, 5, 6}));
    const std::uint64_t created = arraysCreated();

    Matrix& result = (target = source);
    EXPECT_EQ(&result, &target);
    EXPECT_EQ(arraysCreated(), created);
    EXPECT_EQ(target.getHostArray(), array);
    EXPECT_EQ(target.getInstanceId(), id);
    EXPECT_FALSE(target.getWrapped());
    EXPECT_EQ(elementsOf(target), (std::vector<double>{1, 2, 3, 4, 5, 6}));

    target = target;
    EXPECT_EQ(elementsOf(target), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

// Same sizes, different forms or too little room: the target keeps its form
// and ends up holding exactly the source's values.
TEST_F(AssignmentTest, EqualSizesAcrossFormsKeepTheValuesExact) {
    const std::vector<dorvtest::Entry> entries = {{0, 0, 1.5}, {2, 0, -4.0}, {1, 2, 2.0}, {2, 2, 7.0}};
    const std::vector<double> values = {1.5, 0, -4, 0, 0, 0, 0, 2, 7};
    struct Case {
        const char* name;
        hxArray* target;
        hxArray* source;
    };
    const Case cases[] = {
        {"sparse into dense", denseArray(3, 3, std::vector<double>(9, 9.0)), sparseArray(3, 3, entries)},
        {"dense into sparse without room", sparseArray(3, 3, {{1, 1, 3.0}}), denseArray(3, 3, values)},
        {"dense into sparse with room", sparseArray(3, 3, {}, 9), denseArray(3, 3, values)},
        {"sparse into sparse without room", sparseArray(3, 3, {{1, 1, 3.0}}), sparseArray(3, 3, entries)},
        {"sparse into sparse with room", sparseArray(3, 3, {{1, 1, 3.0}}, 8), sparseArray(3, 3, entries)},
        {"empty sparse into sparse", sparseArray(3, 3, entries), sparseArray(3, 3, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix target(c.target);
        const bool targetSparse = target.isSparse();
        Matrix source(c.source);
        target = source;
        EXPECT_EQ(target.getHostArray(), c.target);
        EXPECT_EQ(target.isSparse(), targetSparse);
        EXPECT_EQ(target.getRealValues(), hxGetPr(c.target));
        EXPECT_EQ(elementsOf(target), elementsOf(source));
        if (targetSparse) {
            EXPECT_GE(target.getNzmax(), static_cast<std::uint64_t>(target.getJc()[3]));
        }
    }
}

// The room of a complex sparse target grows in all three blocks: the host
// reads nzmax imaginary values too.
TEST_F(AssignmentTest, ComplexSparseTargetGrowsItsImaginaryPartWithItsRoom) {
    const std::vector<double> values = {1.5, 0, -4, 0, 0, 0, 0, 2, 7};
    hxArray* complexTarget = hxCreateSparse_730(3, 3, 1, hxCOMPLEX);
    Matrix target(complexTarget);
    target = Matrix(denseArray(3, 3, values));
    ASSERT_GE(hxGetNzmax(complexTarget), 4u);
    double* pi = hxGetPi(complexTarget);
    ASSERT_NE(pi, nullptr);
    // Out of bounds (and reported by the address sanitizer) if the imaginary
    // block kept its old room.
    std::fill(pi, pi + hxGetNzmax(complexTarget), 0.0);
    EXPECT_EQ(elementsOf(target), values);
}

TEST_F(AssignmentTest, DifferentSizesIntoANonEmptyTargetAreReportedAndChangeNothing) {
    Matrix target(denseArray(3, 2, {1, 2, 3, 4, 5, 6}));
    Matrix source(2, 3, false);
    testing::internal::CaptureStdout();
    EXPECT_HOST_ERROR(target = source, kId, "Incompatible dimensions for matrix assignment");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "LHS Size: 3-by-2\nRHS Size: 2-by-3\n");
    EXPECT_EQ(target.rows(), 3u);
    EXPECT_EQ(target.cols(), 2u);
    EXPECT_EQ(elementsOf(target), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST_F(AssignmentTest, EmptyOwnTargetTakesTheSourcesSizeInANewArray) {
    struct Case {
        const char* name;
        hxArray* source;
    };
    const Case cases[] = {
        {"dense", denseArray(2, 3, {1, 2, 3, 4, 5, 6})},
        {"sparse", sparseArray(2, 3, {{1, 0, 2.0}, {0, 2, 3.0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t live = arraysLive();
        {
            Matrix target(0, 5, false);
            const std::int64_t id = target.getInstanceId();
            Matrix source(c.source);
            target = source;
            EXPECT_EQ(target.rows(), 2u);
            EXPECT_EQ(target.cols(), 3u);
            EXPECT_EQ(target.isSparse(), source.isSparse());
            EXPECT_NE(target.getHostArray(), c.source);
            EXPECT_EQ(target.getRealValues(), hxGetPr(target.getHostArray()));
            EXPECT_FALSE(target.getWrapped());
            EXPECT_EQ(target.getInstanceId(), id);
            EXPECT_EQ(elementsOf(target), elementsOf(source));
            EXPECT_EQ(arraysLive(), live + 1);   // the 0-by-5 array went, the new one came
            EXPECT_EQ(call.pendingArrays(), 2u);   // only the two sources' arrays
        }
        EXPECT_EQ(arraysLive(), live);
    }
}

TEST_F(AssignmentTest, EmptyPooledTargetGivesItsEntryBackAndOwnsTheNewArray) {
    dorvtest::PoolIsolation isolation;
    const std::uint64_t live = arraysLive();
    Matrix source(denseArray(2, 2, {1, 2, 3, 4}));
    {
        Matrix target(0, 3, true);
        OPTMatrix<double>* entry = MatrixPool::instance()->getEntry(isolation.firstOwnEntry());
        ASSERT_EQ(entry->getUseCount(), 1u);
        target = source;
        EXPECT_EQ(entry->getUseCount(), 0u);
        EXPECT_FALSE(target.getPooled());
        EXPECT_FALSE(target.getWrapped());
        ASSERT_NE(target.getUseCountCell(), nullptr);
        EXPECT_NE(target.getUseCountCell(), entry->getUseCountCell());
        EXPECT_NE(target.getHostArray(), entry->getHostArray());
        EXPECT_EQ(elementsOf(target), (std::vector<double>{1, 2, 3, 4}));
        EXPECT_EQ(arraysLive(), live + 3);   // source, entry, target's new array
    }
    EXPECT_EQ(arraysLive(), live + 2);   // the entry keeps its array
}

TEST_F(AssignmentTest, EmptyWrappingTargetLeavesTheCallersArrayAlone) {
    const std::uint64_t live = arraysLive();
    hxArray* callers = denseArray(0, 4);
    Matrix source(sparseArray(2, 2, {{1, 1, 5.0}}));
    {
        Matrix target(callers);
        target = source;
        EXPECT_FALSE(target.getWrapped());
        EXPECT_EQ(target.getOrigin(), Matrix::Wrapped);   // origin is history
        EXPECT_NE(target.getHostArray(), callers);
        EXPECT_EQ(elementsOf(target), (std::vector<double>{0, 0, 0, 5}));
    }
    EXPECT_EQ(hxGetN(callers), 4u);   // still valid and unchanged
    EXPECT_EQ(arraysLive(), live + 2);
}

TEST_F(AssignmentTest, TargetWithoutArrayGetsACellAndAnArrayOfItsOwn) {
    const std::uint64_t live = arraysLive();
    {
        Matrix target(nullptr);
        Matrix source(2, 1, false);
        source(0, 0) = 1.0;
        source(1, 0) = 2.0;
        target = source;
        ASSERT_NE(target.getUseCountCell(), nullptr);
        EXPECT_FALSE(target.isSparse());
        EXPECT_EQ(elementsOf(target), (std::vector<double>{1, 2}));
    }
    EXPECT_EQ(arraysLive(), live);
}

TEST_F(AssignmentTest, SourceWithoutArrayGivesAnEmptySparseMatrix) {
    const std::uint64_t live = arraysLive();
    Matrix none(nullptr);
    {
        Matrix target(0, 3, false);
        target = none;
        EXPECT_EQ(target.rows(), 0u);
        EXPECT_EQ(target.cols(), 0u);
        EXPECT_TRUE(target.isSparse());
        ASSERT_NE(target.getHostArray(), nullptr);
        EXPECT_FALSE(target.getWrapped());

        Matrix empty(nullptr);
        empty = none;   // equal sizes, nothing to copy
        EXPECT_EQ(empty.getHostArray(), nullptr);
    }
    EXPECT_EQ(arraysLive(), live);
}

TEST_F(AssignmentTest, AdoptingEmptyTargetDestroysWhatItAdopted) {
    const std::uint64_t live = arraysLive();
    {
        Matrix target(denseArray(0, 2));
        target.setOrigin(Matrix::Adopted);
        target = Matrix(1, 1, false);
        EXPECT_FALSE(target.getWrapped());
        EXPECT_EQ(arraysLive(), live + 1);
    }
    EXPECT_EQ(arraysLive(), live);
}

TEST_F(AssignmentTest, FailedAllocationLeavesTheEmptyTargetAsItWas) {
    Matrix target(0, 2, false);
    hxArray* array = target.getHostArray();
    Matrix source(3, 3, false);
    dorvhost::failAllocationAt(1);
    EXPECT_THROW(target = source, dorvhost::HostError);
    dorvhost::failAllocationAt(0);
    EXPECT_EQ(target.getHostArray(), array);
    EXPECT_EQ(target.rows(), 0u);
    EXPECT_EQ(target.cols(), 2u);
}

}  // namespace
