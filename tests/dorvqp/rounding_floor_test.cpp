// A primal residual that is only the rounding of a row's own sum: rows whose
// terms add up to 1e12 (BOYD1's right-hand sides reach 3.75e12), against
// rows of ordinary size whose violation no rounding explains.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "problem_builder.h"
#include "qp_data.h"
#include "rounding_floor.h"

namespace {

using dorvqptest::inf;
using dorvqptest::makeProblem;

constexpr double kTolerance = 1e-9;
constexpr double kBig = 1e12;

// Row 0: x1 + x2 = 2e12, row 1: x3 + x4 = 2, and x4 >= 0 as a bound row.
dorvqp::QpData twoRows() {
    return dorvqp::normalise(makeProblem(4, {}, {{0, 0, 1}, {0, 1, 1}, {1, 2, 1}, {1, 3, 1}, {2, 3, 1}},
                                         {0, 0, 0, 0}, {2 * kBig, 2, 0}, {2 * kBig, 2, inf}));
}

struct Case {
    const char* what;
    std::vector<double> x;
    bool explained;
    std::int64_t worstRow;  // -1: nothing above the tolerance
};

TEST(RoundingFloor, TellsRoundingOfLargeRowsFromRealViolations) {
    const double ulp = std::nextafter(kBig, 2 * kBig) - kBig;  // 1.2e-4, one unit of x1's rounding
    const std::vector<Case> cases = {
        {"every row met", {kBig, kBig, 1, 1}, false, -1},
        {"the large row one ulp off", {kBig, kBig + ulp, 1, 1}, true, 0},
        {"the large row off by far more than its rounding", {kBig, kBig + 1.0, 1, 1}, false, 0},
        {"a small row off by 1e-6", {kBig, kBig, 1, 1 + 1e-6}, false, 1},
        {"a small row off by 1e-6 beside a rounded large one", {kBig, kBig + ulp, 1, 1 + 1e-6}, false, 0},
        {"a bound violated by 1e-6", {kBig, kBig, 2 + 1e-6, -1e-6}, false, 2},
        {"a NaN anywhere", {kBig, kBig + ulp, NAN, 1}, false, 0},
    };
    const dorvqp::QpData data = twoRows();
    for (const Case& c : cases) {
        const dorvqp::RoundingFloor f = dorvqp::primalRoundingFloor(data, c.x, {}, kTolerance);
        EXPECT_EQ(f.explainsResidual, c.explained) << c.what;
        EXPECT_EQ(f.row, c.worstRow) << c.what;
    }
}

TEST(RoundingFloor, DescribesTheWorstRow) {
    const double ulp = std::nextafter(kBig, 2 * kBig) - kBig;
    const dorvqp::RoundingFloor f =
        dorvqp::primalRoundingFloor(twoRows(), {kBig, kBig + ulp, 1, 1}, {-3, 5, 2}, kTolerance);
    EXPECT_EQ(f.terms, 2);
    EXPECT_DOUBLE_EQ(f.violation, ulp);
    EXPECT_DOUBLE_EQ(f.termSize, 2 * kBig + ulp);
    EXPECT_GT(f.unit(), kTolerance);
    EXPECT_LT(f.unit(), f.violation * 4);
    EXPECT_DOUBLE_EQ(f.gapShare, 3 * ulp);  // the one row above the tolerance, |w_0| = 3
}

// Known from the data: only equality rows count, since an inequality's
// side need not be met exactly.
TEST(RoundingFloor, NamesEqualitiesWhoseSideIsBeyondTheTolerance) {
    const dorvqp::ExactSumRows rows = dorvqp::equalitiesBeyondTolerance(twoRows(), kTolerance);
    EXPECT_EQ(rows.count, 1);
    EXPECT_EQ(rows.row, 0);
    EXPECT_EQ(rows.side, 2 * kBig);
    EXPECT_GT(rows.unit(), kTolerance);
    const dorvqp::QpData inequality =
        dorvqp::normalise(makeProblem(2, {}, {{0, 0, 1}, {0, 1, 1}}, {0, 0}, {-inf}, {2 * kBig}));
    EXPECT_EQ(dorvqp::equalitiesBeyondTolerance(inequality, kTolerance).count, 0);
    EXPECT_EQ(dorvqp::equalitiesBeyondTolerance(twoRows(), 1.0).count, 0);
}

// The iterations judge such rows beyond what their sums' rounding can leave:
// a few times sqrt(terms) units of the side, for those rows only.
TEST(RoundingFloor, AllowsRowsBeyondTheToleranceTheirRounding) {
    const std::vector<double> allowance = dorvqp::roundingAllowances(twoRows(), kTolerance);
    ASSERT_EQ(allowance.size(), 3u);
    const double unit = dorvqp::equalitiesBeyondTolerance(twoRows(), kTolerance).unit();
    EXPECT_DOUBLE_EQ(allowance[0], 4.0 * std::sqrt(2.0) * unit);
    EXPECT_EQ(allowance[1], 0.0);
    EXPECT_EQ(allowance[2], 0.0);
    EXPECT_TRUE(dorvqp::roundingAllowances(twoRows(), 1.0).empty());
}

}  // namespace
