// Allocation faults in the sparse conversions: fullToSparseKX (the result
// array and every growth of its storage, real and complex) and tripletToCCS
// (the result array).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dorvhost/host.h"
#include "dorvutil/sparse.h"
#include "fault_sweep.h"
#include "hxarray.h"

namespace {

struct Ccs {
    std::vector<double> pr, pi;
    std::vector<hxIndex> ir, jc;
    bool operator==(const Ccs& other) const {
        return pr == other.pr && pi == other.pi && ir == other.ir && jc == other.jc;
    }
};

// Reads and destroys a conversion's result.
Ccs take(hxArray* a) {
    const hxSize n = hxGetN(a);
    const hxIndex* jc = hxGetJc(a);
    const double* pi = hxGetPi(a);
    Ccs c{std::vector<double>(hxGetPr(a), hxGetPr(a) + jc[n]),
          pi ? std::vector<double>(pi, pi + jc[n]) : std::vector<double>(),
          std::vector<hxIndex>(hxGetIr(a), hxGetIr(a) + jc[n]), std::vector<hxIndex>(jc, jc + n + 1)};
    hxDestroyArray(a);
    return c;
}

class FullToSparseKXFaults : public ::testing::TestWithParam<hxComplexity> {};

// A complex result grows its imaginary parts as well.
TEST_P(FullToSparseKXFaults, ThroughEveryGrowth) {
    dorvhost::HostScope outer;
    // Dense enough that the storage grows several times.
    const hxSize m = 6, n = 5;
    hxArray* full = hxCreateDoubleMatrix_730(m, n, GetParam());
    for (hxSize k = 0; k < m * n; ++k) hxGetPr(full)[k] = (k % 4 == 3) ? 0.0 : 1.0 + k;
    if (double* pi = hxGetPi(full))
        for (hxSize k = 0; k < m * n; ++k) pi[k] = (k % 4 == 3) ? 0.0 : -0.5 * k;
    const auto convert = [&] {
        hxArray* out = nullptr;
        fullToSparseKX(full, &out);
        return take(out);
    };
    const Ccs reference = convert();
    const std::uint64_t swept =
        dorvfault::sweepAllocations([&] { convert(); }, [&] { EXPECT_TRUE(convert() == reference); });
    EXPECT_GT(swept, 2u) << "expected the result and at least one growth";
}

INSTANTIATE_TEST_SUITE_P(RealAndComplex, FullToSparseKXFaults, ::testing::Values(hxREAL, hxCOMPLEX),
                         [](const auto& info) { return std::string(info.param == hxREAL ? "real" : "complex"); });

TEST(ConversionFaults, TripletToCCS) {
    const std::vector<std::int64_t> rows = {0, 2, 1, 0, 2};
    const std::vector<std::int64_t> cols = {0, 0, 1, 3, 3};
    const std::vector<double> values = {1, 2, 3, 4, 5};
    const auto convert = [&] {
        return take(tripletToCCS(rows.data(), cols.data(), values.data(), values.size(), 4, 3, true));
    };
    const Ccs reference = convert();
    dorvfault::sweepAllocations([&] { convert(); }, [&] { EXPECT_TRUE(convert() == reference); });
}

}  // namespace
