/*
 * Copies a sparse host array into plain vectors once its structure has been checked, so tests can
 * compare whole arrays, and builds dense host arrays from column-major values as test input.
 */
#include "ccs_checks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sparsetest {

Ccs readCcs(const hxArray* a) {
    Ccs c;
    EXPECT_TRUE(hxIsSparse(a));
    if (!hxIsSparse(a)) return c;
    c.rows = hxGetM(a);
    c.cols = hxGetN(a);
    c.capacity = hxGetNzmax(a);
    const hxIndex* jc = hxGetJc(a);
    c.jc.assign(jc, jc + c.cols + 1);
    EXPECT_EQ(c.jc[0], 0);
    EXPECT_TRUE(std::is_sorted(c.jc.begin(), c.jc.end())) << "column starts decrease";
    const hxIndex stored = c.jc[c.cols];
    EXPECT_LE(static_cast<hxSize>(stored), c.capacity);
    // The expectations above only record a failure and carry on. The same conditions are tested
    // again here because copying with a broken jc could read past the ends of the host arrays.
    if (c.jc[0] != 0 || !std::is_sorted(c.jc.begin(), c.jc.end()) || static_cast<hxSize>(stored) > c.capacity)
        return c;
    c.ir.assign(hxGetIr(a), hxGetIr(a) + stored);
    c.pr.assign(hxGetPr(a), hxGetPr(a) + stored);
    if (hxGetPi(a)) c.pi.assign(hxGetPi(a), hxGetPi(a) + stored);
    for (hxIndex r : c.ir) EXPECT_TRUE(r >= 0 && static_cast<hxSize>(r) < c.rows) << "row index " << r;
    return c;
}

hxArray* denseArray(hxSize m, hxSize n, const std::vector<double>& re, const std::vector<double>& im) {
    hxArray* a = hxCreateNumericMatrix_730(m, n, hxDOUBLE_CLASS, im.empty() ? hxREAL : hxCOMPLEX);
    std::copy(re.begin(), re.end(), hxGetPr(a));
    if (!im.empty()) std::copy(im.begin(), im.end(), hxGetPi(a));
    return a;
}

}  // namespace sparsetest
