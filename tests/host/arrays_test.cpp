// Host arrays: creation, storage, reshaping and classification.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "dorvhost/host.h"
#include "hxarray.h"
#include "testdata.h"

namespace {

class HostArrays : public ::testing::Test {
protected:
    dorvhost::HostScope scope;
};

TEST_F(HostArrays, DenseArraysStartAtZero) {
    hxArray* a = hxCreateNumericMatrix_730(3, 4, hxDOUBLE_CLASS, hxREAL);
    EXPECT_EQ(hxGetM(a), 3u);
    EXPECT_EQ(hxGetN(a), 4u);
    EXPECT_EQ(a->get_dimensions()[0], 3u);
    EXPECT_FALSE(hxIsSparse(a));
    EXPECT_TRUE(hxIsDouble(a));
    EXPECT_EQ(hxGetNumberOfDimensions(a), 2u);
    EXPECT_EQ(hxGetPi(a), nullptr);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(hxGetPr(a)[k], 0.0);
    hxDestroyArray(a);
}

TEST_F(HostArrays, ComplexArraysHaveImaginaryStorage) {
    hxArray* a = hxCreateDoubleMatrix_730(2, 2, hxCOMPLEX);
    ASSERT_NE(hxGetPi(a), nullptr);
    EXPECT_TRUE(hxIsComplex(a));
    hxGetPi(a)[3] = 1.0;
    hxArray* copy = hxDuplicateArray(a);
    EXPECT_EQ(hxGetPi(copy)[3], 1.0);
    EXPECT_NE(hxGetPi(copy), hxGetPi(a));
}

TEST_F(HostArrays, SparseArraysStartWithoutEntries) {
    hxArray* s = hxCreateSparse_730(5, 3, 7, hxREAL);
    EXPECT_TRUE(hxIsSparse(s));
    EXPECT_EQ(hxGetNzmax(s), 7u);
    for (int j = 0; j <= 3; ++j) EXPECT_EQ(hxGetJc(s)[j], 0);
    hxArray* t = hxCreateSparseNumericMatrix(2, 2, 0, hxDOUBLE_CLASS, hxREAL);
    EXPECT_EQ(hxGetNzmax(t), 0u);
    EXPECT_TRUE(hxIsEmpty(hxCreateSparse_730(0, 4, 0, hxREAL)));
    EXPECT_FALSE(hxIsEmpty(t));
}

TEST_F(HostArrays, DuplicateIsDeep) {
    hxArray* s = hxCreateSparse_730(3, 2, 2, hxREAL);
    hxGetIr(s)[0] = 2;
    hxGetPr(s)[0] = 4.0;
    hxGetJc(s)[1] = 1;
    hxGetJc(s)[2] = 1;
    hxArray* d = hxDuplicateArray(s);
    hxGetPr(s)[0] = -1.0;
    EXPECT_EQ(hxGetPr(d)[0], 4.0);
    EXPECT_EQ(hxGetIr(d)[0], 2);
    EXPECT_EQ(hxGetJc(d)[2], 1);
    EXPECT_EQ(hxGetNzmax(d), 2u);
}

TEST_F(HostArrays, ReshapeKeepsStorageInPlace) {
    hxArray* a = hxCreateNumericMatrix_730(10, 10, hxDOUBLE_CLASS, hxREAL);
    double* values = hxGetPr(a);
    values[5] = 3.0;
    hxSetM_730(a, 2);
    hxSetN_730(a, 3);
    EXPECT_EQ(hxGetM(a), 2u);
    EXPECT_EQ(hxGetN(a), 3u);
    EXPECT_EQ(hxGetPr(a), values);
    EXPECT_EQ(hxGetPr(a)[5], 3.0);
    hxSetM_730(a, 0);
    EXPECT_TRUE(hxIsEmpty(a));
}

TEST_F(HostArrays, WideningASparseArrayGivesTheNewColumnsStarts) {
    hxArray* s = hxCreateSparse_730(2, 1, 1, hxREAL);
    hxGetIr(s)[0] = 1;
    hxGetJc(s)[1] = 1;
    hxSetN_730(s, 3);
    EXPECT_EQ(hxGetJc(s)[2], 1);
    EXPECT_EQ(hxGetJc(s)[3], 1);
}

TEST_F(HostArrays, OtherClassesAndThreeDimensions) {
    const hxSize dims[] = {2, 3, 4};
    hxArray* cube = dorvhost::createNumericArray(3, dims, hxDOUBLE_CLASS, hxREAL);
    EXPECT_EQ(hxGetNumberOfDimensions(cube), 3u);
    EXPECT_EQ(hxGetM(cube), 2u);
    EXPECT_EQ(hxGetN(cube), 12u);
    hxArray* ints = dorvhost::createNumericArray(2, dims, hxINT32_CLASS, hxREAL);
    EXPECT_FALSE(hxIsDouble(ints));
}

TEST_F(HostArrays, BlocksReallocateKeepingTheirContents) {
    auto* block = static_cast<double*>(hxMallocExCheck(2 * sizeof(double)));
    block[0] = 1.0;
    block[1] = 2.0;
    block = static_cast<double*>(hxRealloc(block, 100 * sizeof(double)));
    EXPECT_EQ(block[0], 1.0);
    EXPECT_EQ(block[1], 2.0);
    hxFreeEx(block);
}

TEST_F(HostArrays, AnArrayTakesOverAReallocatedBlock) {
    hxArray* s = hxCreateSparse_730(4, 1, 1, hxREAL);
    auto* pr = static_cast<double*>(hxRealloc(hxGetPr(s), 4 * sizeof(double)));
    auto* ir = static_cast<hxIndex*>(hxRealloc(hxGetIr(s), 4 * sizeof(hxIndex)));
    hxSetPr(s, pr);
    hxSetIr_730(s, ir);
    hxSetNzmax(s, 4);
    pr[3] = 9.0;
    EXPECT_EQ(hxGetPr(s)[3], 9.0);
    EXPECT_EQ(hxGetNzmax(s), 4u);
}

TEST_F(HostArrays, NaNTest) {
    EXPECT_TRUE(hxIsNaN(std::nan("")));
    EXPECT_FALSE(hxIsNaN(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(hxIsNaN(0.0));
}

TEST_F(HostArrays, OversizedRequestsRaiseTheHostError) {
    const hxSize huge = hxSize{1} << 40;
    const hxSize most = ~hxSize{0};
    struct Request {
        const char* what;
        std::function<void()> call;
    } requests[] = {
        {"dense", [&] { hxCreateNumericMatrix_730(huge, huge, hxDOUBLE_CLASS, hxREAL); }},
        {"sparse columns", [&] { hxCreateSparse_730(1, most, 0, hxREAL); }},
        {"sparse room", [&] { hxCreateSparse_730(1, 1, most, hxREAL); }},
        {"widening", [&] { hxSetN_730(hxCreateSparse_730(1, 1, 0, hxREAL), most); }},
    };
    for (const Request& r : requests) {
        SCOPED_TRACE(r.what);
        EXPECT_HOST_ERROR(r.call(), "host:arrayTooLarge", "Requested array exceeds the maximum size.");
    }
}

TEST_F(HostArrays, NullIsRefused) {
    EXPECT_HOST_ERROR(hxGetPr(nullptr), "host:nullArray", "A null array was passed to the host.");
}

}  // namespace
