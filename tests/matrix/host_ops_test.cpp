// The stand-in host's arithmetic: mfMatrixMult, Minus and spRef5.
#include <cmath>

#include "hxelementwise.h"
#include "hxlinalg.h"
#include "hxsparse.h"
#include "matrix_fixture.h"

namespace {

using dorvtest::denseArray;
using dorvtest::sparseArray;

using HostOpsTest = dorvtest::MatrixTest;

// The caller gives the count instead of having it taken from the shape, so a test can look past
// the current elements at storage that must stay untouched.
std::vector<double> valuesOf(const hxArray* a, std::size_t count) {
    return std::vector<double>(hxGetPr(a), hxGetPr(a) + count);
}

TEST_F(HostOpsTest, MatrixMultWritesIntoLargerExistingStorage) {
    hxArray* left = denseArray(2, 2, {1, 2, 3, 4});
    hxArray* out = denseArray(3, 3, std::vector<double>(9, -1.0));
    double* storage = hxGetPr(out);
    // Only the shape changes. The nine values stay allocated, so the 2-by-1 product has spare room
    // behind it.
    hxSetM_730(out, 2);
    hxSetN_730(out, 1);
    mfMatrixMult(left, denseArray(2, 1, {1, 1}), out);
    EXPECT_EQ(hxGetPr(out), storage);
    // [1 3; 2 4] * [1; 1] is [4; 6]. The -1 in the third slot shows that writing stops at the end
    // of the product.
    EXPECT_EQ(valuesOf(out, 3), (std::vector<double>{4, 6, -1}));

    hxSetN_730(out, 2);   // dense times sparse: [1 3; 2 4] * [0 5; 2 0]
    // Column 0 of the result is 2 times the second column of left, {6, 8}, and column 1 is 5 times
    // the first, {5, 10}.
    mfMatrixMult(left, sparseArray(2, 2, {{1, 0, 2.0}, {0, 1, 5.0}}), out);
    EXPECT_EQ(valuesOf(out, 5), (std::vector<double>{6, 8, 5, 10, -1}));
}

TEST_F(HostOpsTest, MatrixMultRefusesMismatchedShapes) {
    hxArray* left = denseArray(2, 3);
    // Three separate refusals: inner dimensions 3 and 2 differ, then a 3-by-2 output is given for
    // a 2-by-2 product, then the left operand is sparse although the shapes fit.
    EXPECT_THROW(mfMatrixMult(left, denseArray(2, 2), denseArray(2, 2)), dorvhost::HostError);
    EXPECT_THROW(mfMatrixMult(left, denseArray(3, 2), denseArray(3, 2)), dorvhost::HostError);
    EXPECT_THROW(mfMatrixMult(sparseArray(2, 3, {}), denseArray(3, 2), denseArray(2, 2)),
                 dorvhost::HostError);
    hxArray* small = denseArray(1, 1);
    hxSetM_730(small, 2);
    hxSetN_730(small, 2);   // shaped 2-by-2 over one value
    // All shapes agree here, so the refusal has to come from comparing the four result elements
    // with the room in the output.
    EXPECT_THROW(mfMatrixMult(denseArray(2, 2), denseArray(2, 2), small), dorvhost::HostError);
}

TEST(HostMinus, SubtractsWithUnitAndOtherStrides) {
    const double left[] = {5, 6, 7, 8};
    const double right[] = {1, 2, 3, 4};
    double out[4] = {};
    Minus<double>(out, left, right, 1, 1, 1, 4);
    EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{4, 4, 4, 4}));
    double strided[4] = {0, 9, 0, 9};
    // Output and left operand advance by 2, the right one by 1, and the last argument counts
    // elements, not slots. The 9s between the written slots must survive.
    Minus<double>(strided, left, right, 2, 2, 1, 2);   // 5-1, 7-2
    EXPECT_EQ(std::vector<double>(strided, strided + 4), (std::vector<double>{4, 9, 5, 9}));
}

TEST_F(HostOpsTest, RowReferenceReportsEveryFailureByStatus) {
    hxArray* s = sparseArray(3, 2, {{0, 0, 1.0}, {2, 1, 4.0}});
    const auto index = [](double row) {
        hxArray* i = hxCreateDoubleMatrix_730(1, 1, hxREAL);
        hxGetPr(i)[0] = row;
        return i;
    };
    hxArray* out = nullptr;
    // These are ASSERTs because the checks that follow dereference out.
    ASSERT_EQ(spRef5(s, index(2), &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(hxIsSparse(out));
    EXPECT_EQ(hxGetM(out), 1u);
    EXPECT_EQ(hxGetN(out), 2u);
    // Row 2 has its only entry in column 1, so the column starts of the result are {0, 0, 1}.
    EXPECT_EQ(hxGetJc(out)[1], 0);
    EXPECT_EQ(hxGetJc(out)[2], 1);
    EXPECT_EQ(hxGetPr(out)[0], 4.0);

    struct Case {
        const char* name;
        hxArray* S;
        hxArray* I;
    };
    // The index arrives as a double, so it needs checking before use as a row number: plain
    // conversion would turn 0.5 into the valid row 0.
    const Case failures[] = {
        {"row out of range", s, index(3)},
        {"negative row", s, index(-1)},
        {"fractional row", s, index(0.5)},
        {"NaN row", s, index(std::nan(""))},
        {"dense S", denseArray(3, 2), index(0)},
        {"index not 1-by-1", s, denseArray(2, 1)},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        hxArray* untouched = nullptr;
        EXPECT_NE(spRef5(c.S, c.I, &untouched), 0);
        // A failed call must leave the output pointer as it was, so the status is what callers
        // have to test.
        EXPECT_EQ(untouched, nullptr);
    }
}

}  // namespace
