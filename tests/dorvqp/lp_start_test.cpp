// What an LP's iterations start from and what keeps them in range: the shift
// of Mehrotra's start into the interior, and the free variables a model
// splits into two bounded columns, found and held back along their ray.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "iterate.h"
#include "problem_builder.h"
#include "qp_data.h"
#include "qp_model.h"
#include "scaling.h"
#include "split_columns.h"
#include "starting_point.h"

namespace {

using dorvqptest::inf;
using dorvqptest::makeProblem;

struct ShiftCase {
    const char* name;
    std::vector<double> s, z;
};

// Every entry ends positive and each set moves as one (its differences
// stay), whatever the signs of the least-squares point.
TEST(LpStart, TheShiftEndsInTheInteriorAndMovesEachSetAsOne) {
    const std::vector<ShiftCase> cases = {
        {"both signs", {-2.0, 0.5, 3.0}, {1.0, -4.0, 0.25}},
        {"already positive", {1.0, 2.0, 3.0}, {3.0, 2.0, 1.0}},
        {"on the boundary", {0.0, 0.0}, {0.0, 0.0}},
        {"complementary", {0.0, 5.0}, {2.0, 0.0}},
    };
    for (const ShiftCase& c : cases) {
        std::vector<double> s = c.s, z = c.z;
        dorvqp::shiftIntoInterior(s, z);
        for (std::size_t k = 0; k < s.size(); ++k) {
            EXPECT_GT(s[k], 0.0) << c.name << " s " << k;
            EXPECT_GT(z[k], 0.0) << c.name << " z " << k;
            EXPECT_DOUBLE_EQ(s[k] - s[0], c.s[k] - c.s[0]) << c.name;
            EXPECT_DOUBLE_EQ(z[k] - z[0], c.z[k] - c.z[0]) << c.name;
        }
    }
}

// min x0 - x1 + x2 + x3 + x4 over x >= 0 (x4 <= 5 too):
//   row 0: x0 - x1 + x2 + x4 = 1,   row 1: 2 x0 - 2 x1 - x3 = 0.
// x0, x1 are one free variable split in two; x2, x3 are not each other's
// negation, nor x4 with anything (and it is bounded on both sides).
dorvqp::Problem splitPairLp(double costOfX1) {
    return makeProblem(5, {},
                       {{0, 0, 1}, {0, 1, -1}, {0, 2, 1}, {0, 4, 1}, {1, 0, 2}, {1, 1, -2}, {1, 3, -1}, {2, 0, 1},
                        {3, 1, 1}, {4, 2, 1}, {5, 3, 1}, {6, 4, 1}},
                       {1, costOfX1, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 0}, {1, 0, inf, inf, inf, inf, 5});
}

TEST(SplitColumns, OnlyOppositeColumnsWithOppositeCostsAndOneSidedBoundsPair) {
    struct Case {
        const char* name;
        dorvqp::Problem problem;
        std::size_t pairs;
    };
    dorvqp::Problem qp = splitPairLp(-1.0);
    qp.P = dorvqptest::sparse(5, 5, {{2, 2, 1.0}});
    const std::vector<Case> cases = {
        {"split free variable", splitPairLp(-1.0), 1},
        {"costs not opposite", splitPairLp(-0.5), 0},
        {"a QP", qp, 0},
    };
    for (const Case& c : cases) {
        const dorvqp::QpData data = dorvqp::normalise(c.problem);
        const dorvqp::QpModel model(data, dorvqp::noScaling(data));
        EXPECT_EQ(dorvqp::SplitColumns(model, 1e-9).pairs(), c.pairs) << c.name;
    }
}

// A pair far out along its ray comes back to where its rows' rounding is
// below the tolerance, with A x, the objective and s = h - G x as they were.
TEST(SplitColumns, APairFarOutComesBackWithTheResidualsAsTheyWere) {
    const dorvqp::QpData data = dorvqp::normalise(splitPairLp(-1.0));
    const dorvqp::QpModel model(data, dorvqp::noScaling(data));
    const double tolerance = 1e-9;
    dorvqp::SplitColumns pairs(model, tolerance);
    ASSERT_EQ(pairs.pairs(), 1u);
    auto pointAt = [&](double level) {
        dorvqp::Iterate it;
        it.x = {level + 0.5, level, 0.25, 1.0, 0.25};
        std::vector<double> gx;
        model.multiplyG(it.x, gx);
        it.s.resize(gx.size());
        for (std::size_t k = 0; k < gx.size(); ++k) it.s[k] = model.h()[k] - gx[k];
        it.z.assign(gx.size(), 1.0);
        it.y.assign(static_cast<std::size_t>(model.mEq()), 0.0);
        return it;
    };
    pairs.start(pointAt(1.0));
    dorvqp::Iterate it = pointAt(1e9);
    const dorvqp::Iterate before = it;
    pairs.recentre(it);
    // Held where its terms' rounding (level times DBL_EPSILON times its
    // largest entry, 2) is a hundredth of the tolerance.
    EXPECT_NEAR(it.x[1], 0.01 * tolerance / (DBL_EPSILON * 2.0), 1e-6);
    EXPECT_DOUBLE_EQ(it.x[0] - it.x[1], 0.5);
    for (std::size_t j = 2; j < it.x.size(); ++j) EXPECT_EQ(it.x[j], before.x[j]);
    std::vector<double> axBefore, axAfter, gx;
    model.multiplyA(before.x, axBefore);
    model.multiplyA(it.x, axAfter);
    for (std::int64_t i = 0; i < 2; ++i) EXPECT_NEAR(axAfter[i], axBefore[i], 1e-6) << "row " << i;
    double qBefore = 0.0, qAfter = 0.0;
    for (std::size_t j = 0; j < it.x.size(); ++j) {
        qBefore += model.q()[j] * before.x[j];
        qAfter += model.q()[j] * it.x[j];
    }
    EXPECT_NEAR(qAfter, qBefore, 1e-6);
    model.multiplyG(it.x, gx);
    for (std::size_t k = 0; k < gx.size(); ++k) EXPECT_NEAR(it.s[k], model.h()[k] - gx[k], 1e-9) << "G row " << k;
    // A pair below its cap is left where it is.
    dorvqp::Iterate near = pointAt(10.0);
    const dorvqp::Iterate nearBefore = near;
    pairs.recentre(near);
    EXPECT_EQ(near.x, nearBefore.x);
    EXPECT_EQ(near.s, nearBefore.s);
}

}  // namespace
