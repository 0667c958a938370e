// fullToSparseKX: stored pattern and values, the growth of the capacity, the
// errors, and that nothing is left behind when the host fails.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ccs_checks.h"
#include "dorvhost/host.h"
#include "dorvutil/sparse.h"
#include "hxarray.h"
#include "testdata.h"

namespace {

using sparsetest::Ccs;
using sparsetest::denseArray;
using sparsetest::readCcs;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Shared base of the conversion tests. Tests may leave host arrays behind, since the scope member
// stays open for the whole test and cleans up after it.
class FullToSparse : public ::testing::Test {
protected:
    dorvhost::HostScope scope;

    // The result address starts out null, so a conversion that returned without storing a result
    // would hand null to the caller.
    hxArray* convert(const hxArray* full) {
        hxArray* out = nullptr;
        fullToSparseKX(full, &out);
        return out;
    }
};

// The capacity after each growth, for an m-by-n input.
struct GrowthCase {
    hxSize m, n;
    bool complex;
    // Starts with the capacity at creation and ends with m * n, where every cell fits.
    std::vector<hxSize> capacities;
};

// Gets the scope and convert() from the plain fixture and the size table from the parameter
// interface.
class FullToSparseGrowth : public FullToSparse, public ::testing::WithParamInterface<GrowthCase> {};

// With the first k elements nonzero the result must have grown exactly to the
// first capacity that holds k entries, one reallocation of each array per step.
TEST_P(FullToSparseGrowth, CapacityRunsThroughTheFillSequence) {
    const GrowthCase& c = GetParam();
    const hxSize total = c.m * c.n;
    for (hxSize k = 0; k <= total; ++k) {
        std::vector<double> re(total, 0.0), im;
        // The values 1, 2, 3 and so on are all different, so a lost or misplaced entry cannot go
        // unnoticed after a reallocation.
        for (hxSize p = 0; p < k; ++p) re[p] = static_cast<double>(p + 1);
        if (c.complex) im.assign(total, 0.0);
        // Only the last stored element gets a nonzero imaginary part. The others must still be
        // stored with an explicit 0 there, as pi runs parallel to pr.
        if (c.complex && k > 0) im[k - 1] = -1.0;
        hxArray* full = denseArray(c.m, c.n, re, im);

        // Counts the growths needed. For 10-by-10 and k = 32 the capacities 20 and 31 are too
        // small and 40 is enough, so step is 2. The loop ends because the last capacity equals the
        // largest k.
        std::size_t step = 0;
        while (c.capacities[step] < k) ++step;
        // With 0 no allocation fails; the call only restarts the count that allocationsSinceArm()
        // returns.
        dorvhost::failAllocationAt(0);
        hxArray* sparse = convert(full);
        const std::uint64_t arraysPerGrowth = c.complex ? 3 : 2;
        // The 1 is the creation of the sparse array. Each growth then reallocates pr and ir, and
        // pi as well when complex: two growths give 5 allocations for a real input and 7 for a
        // complex one.
        EXPECT_EQ(dorvhost::allocationsSinceArm(), 1 + arraysPerGrowth * step) << "k = " << k;

        Ccs s = readCcs(sparse);
        // The capacity stays at the step reached and is not cut down to k afterwards.
        EXPECT_EQ(s.capacity, c.capacities[step]) << "k = " << k;
        ASSERT_EQ(s.pr.size(), k);
        for (hxSize p = 0; p < k; ++p) {
            EXPECT_EQ(s.pr[p], re[p]);
            // The first k cells in column-major order are filled, so cell p lies in row p % m.
            EXPECT_EQ(static_cast<hxSize>(s.ir[p]), p % c.m);
        }
        if (c.complex) {
            ASSERT_EQ(s.pi.size(), k);
            for (hxSize p = 0; p < k; ++p) EXPECT_EQ(s.pi[p], im[p]);
        }
        hxDestroyArray(sparse);
        hxDestroyArray(full);
    }
}

// The 10-by-10 numbers agree with ceil(100 * f), where f starts at 0.2 and gains 0.1 a step. In
// double arithmetic 0.2 + 0.1 lies just above 0.3, which gives 31 rather than 30. For 2-by-2 the
// products 1.2 and 1.6 both round up to 2, yet the table expects 3 after 2, so a step must gain at
// least one entry.
INSTANTIATE_TEST_SUITE_P(Sizes, FullToSparseGrowth,
                         ::testing::Values(GrowthCase{10, 10, false, {20, 31, 40, 50, 60, 70, 80, 90, 100}},
                                           GrowthCase{10, 10, true, {20, 31, 40, 50, 60, 70, 80, 90, 100}},
                                           GrowthCase{2, 2, false, {1, 2, 3, 4}},
                                           GrowthCase{1, 3, false, {1, 2, 3}},
                                           GrowthCase{3, 1, true, {1, 2, 3}},
                                           GrowthCase{1, 1, false, {1}},
                                           GrowthCase{3, 5, false, {3, 5, 6, 8, 9, 11, 12, 14, 15}}));

TEST_F(FullToSparse, StoresNaNAndInfinityButNotNegativeZero) {
    // 3-by-2, column-major.
    hxArray* full = denseArray(3, 2, {1.5, -0.0, inf, 0.0, nan, -2.0});
    Ccs s = readCcs(convert(full));
    EXPECT_EQ(s.rows, 3u);
    EXPECT_EQ(s.cols, 2u);
    // Column 0 is (1.5, -0.0, inf) and keeps rows 0 and 2; column 1 is (0.0, NaN, -2.0) and keeps
    // rows 1 and 2. Negative zero compares equal to 0 and is dropped, while NaN compares unequal
    // to everything and stays.
    EXPECT_EQ(s.jc, (std::vector<hxIndex>{0, 2, 4}));
    EXPECT_EQ(s.ir, (std::vector<hxIndex>{0, 2, 1, 2}));
    ASSERT_EQ(s.pr.size(), 4u);
    EXPECT_EQ(s.pr[0], 1.5);
    EXPECT_EQ(s.pr[1], inf);
    EXPECT_TRUE(std::isnan(s.pr[2]));
    EXPECT_EQ(s.pr[3], -2.0);
    EXPECT_TRUE(s.pi.empty());
}

TEST_F(FullToSparse, ComplexElementIsStoredWhenEitherPartIsNonzero) {
    hxArray* full = denseArray(2, 3, {0.0, -0.0, 4.0, 0.0, 0.0, 0.0}, {5.0, -0.0, 0.0, nan, 0.0, 0.0});
    Ccs s = readCcs(convert(full));
    // Column 0 keeps only its first element, which has just an imaginary part. Column 1 keeps 4
    // and the element with imaginary NaN, and column 2 keeps nothing, so its start equals the end,
    // 3.
    EXPECT_EQ(s.jc, (std::vector<hxIndex>{0, 1, 3, 3}));
    EXPECT_EQ(s.ir, (std::vector<hxIndex>{0, 0, 1}));
    EXPECT_EQ(s.pr, (std::vector<double>{0.0, 4.0, 0.0}));
    ASSERT_EQ(s.pi.size(), 3u);
    EXPECT_EQ(s.pi[0], 5.0);
    EXPECT_EQ(s.pi[1], 0.0);
    EXPECT_TRUE(std::isnan(s.pi[2]));
}

struct EmptyCase {
    hxSize m, n, capacity;
};

class FullToSparseWithoutEntries : public FullToSparse, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(FullToSparseWithoutEntries, HasAllColumnStartsZero) {
    const EmptyCase& c = GetParam();
    // The empty value list copies nothing, so the dense array keeps the zeros it was created with.
    Ccs s = readCcs(convert(denseArray(c.m, c.n, {})));
    EXPECT_EQ(s.rows, c.m);
    EXPECT_EQ(s.cols, c.n);
    EXPECT_EQ(s.capacity, c.capacity);
    EXPECT_EQ(s.jc, std::vector<hxIndex>(c.n + 1, 0));
}

// Without entries the starting capacity remains: 7-by-3 has 21 cells, and a fifth of that, 4.2,
// rounds up to 5. A matrix without cells gets capacity 0.
INSTANTIATE_TEST_SUITE_P(Shapes, FullToSparseWithoutEntries,
                         ::testing::Values(EmptyCase{0, 5, 0}, EmptyCase{4, 0, 0}, EmptyCase{0, 0, 0},
                                           EmptyCase{7, 3, 5}, EmptyCase{1, 1, 1}, EmptyCase{10, 10, 20}));

TEST_F(FullToSparse, LeavesTheInputUnchanged) {
    const std::vector<double> re{1.0, 0.0, nan, 2.0}, im{0.0, 3.0, 0.0, -0.0};
    hxArray* full = denseArray(2, 2, re, im);
    convert(full);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(std::isnan(hxGetPr(full)[k]), std::isnan(re[k]));
        // NaN is unequal to itself, so the line above compares NaN-ness and the value is compared
        // only for ordinary numbers.
        if (!std::isnan(re[k])) {
            EXPECT_EQ(hxGetPr(full)[k], re[k]);
        }
        EXPECT_EQ(hxGetPi(full)[k], im[k]);
    }
}

// The element type is tested before the number of dimensions.
struct RefusedCase {
    const char* name;
    hxClassID classId;
    std::uint64_t dimensions;
    const char* identifier;
    const char* text;
};

class FullToSparseRefuses : public FullToSparse, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(FullToSparseRefuses, RaisesThroughThePlainErrorCall) {
    const RefusedCase& c = GetParam();
    // Only the first c.dimensions extents count: 2 gives a 2-by-2 matrix, 3 a 2-by-2-by-2 cube.
    const hxSize dims[3] = {2, 2, 2};
    hxArray* input = dorvhost::createNumericArray(c.dimensions, dims, c.classId, hxREAL);
    hxArray* out = nullptr;
    EXPECT_HOST_ERROR(fullToSparseKX(input, &out), c.identifier, c.text);
    EXPECT_EQ(out, nullptr);
}

// The case "singleCube" breaks both rules, and its expected text fixes which test runs first.
INSTANTIATE_TEST_SUITE_P(
    Inputs, FullToSparseRefuses,
    ::testing::Values(RefusedCase{"int32", hxINT32_CLASS, 2, "dorv:dorvutil:nonDoubleDataType",
                                  "Input argument must be of type double."},
                      RefusedCase{"cube", hxDOUBLE_CLASS, 3, "dorv:dorvutil:numberofDimension",
                                  "Input argument must be two dimensional\n"},
                      RefusedCase{"singleCube", hxSINGLE_CLASS, 3, "dorv:dorvutil:nonDoubleDataType",
                                  "Input argument must be of type double."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FullToSparse, RefusesSparseInputAndNullResultAddress) {
    dorvhost::ConsoleCapture console;
    hxArray* sparse = hxCreateSparse_730(3, 3, 1, hxREAL);
    hxArray* out = nullptr;
    // Taken after the sparse input exists, so the final count must exceed it by just the dense
    // array created inside the later call.
    const std::uint64_t live = dorvhost::counters().arraysLive;
    EXPECT_HOST_ERROR(fullToSparseKX(sparse, &out), "dorv:dorvQelError:unhandledError",
                      "fullToSparseKX: the input is sparse; a dense array is required.");
    EXPECT_EQ(out, nullptr);
    EXPECT_HOST_ERROR(fullToSparseKX(denseArray(1, 1, {1.0}), nullptr), "dorv:dorvQelError:unhandledError",
                      "fullToSparseKX: the address for the result is null.");
    EXPECT_EQ(dorvhost::counters().arraysLive, live + 1);   // only the dense input
}

// Every creation and reallocation in turn fails as a host out-of-memory: the
// error reaches the caller and the half-built result is gone, with no clean-up
// scope to rely on.
TEST(FullToSparseFaults, HostFailureLeavesNothingBehind) {
    for (bool complex : {false, true}) {
        std::vector<double> re(36, 1.0), im;
        if (complex) im.assign(36, 2.0);
        hxArray* full = denseArray(6, 6, re, im);
        const std::uint64_t live = dorvhost::counters().arraysLive;
        const std::uint64_t blocks = dorvhost::counters().blocksLive;
        // A run without a fault counts the allocations, which sets the range of k below. The
        // baselines were taken before it, so its result has to be destroyed first.
        dorvhost::failAllocationAt(0);
        hxArray* out = nullptr;
        fullToSparseKX(full, &out);
        hxDestroyArray(out);
        const std::uint64_t allocations = dorvhost::allocationsSinceArm();
        // All 36 cells are nonzero, which forces many growths. This guard keeps the fault loop
        // from passing with hardly anything tested.
        ASSERT_GT(allocations, 10u);
        for (std::uint64_t k = 1; k <= allocations; ++k) {
            out = nullptr;
            dorvhost::failAllocationAt(k);
            EXPECT_HOST_ERROR(fullToSparseKX(full, &out), "host:outOfMemory", "Out of memory (injected fault).");
            // Disarmed at once, so that the fault cannot strike an allocation outside the call
            // under test.
            dorvhost::failAllocationAt(0);
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(dorvhost::counters().arraysLive, live) << "fault at " << k;
            EXPECT_EQ(dorvhost::counters().blocksLive, blocks) << "fault at " << k;
        }
        hxDestroyArray(full);
    }
}

}  // namespace
