// The multipliers' shrink: on a problem whose dual optimal set is unbounded
// (two copies of an equality and a parallel inequality), multipliers that
// drifted to 1e6 come back to the least-norm ones with A'w unchanged, and the
// inequality's multiplier stops at zero rather than turning negative; the
// correction after it stays finite with that multiplier at zero. The
// least-norm multipliers, solved for as a QP of their own, are those of the
// sign-constrained problem, not of the free one; those of the drifted rows
// alone leave the other rows theirs. What the multipliers cannot
// cancel is absorbed by the point in the least-squares sense, on the
// variables without an active bound only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dual_refinement.h"
#include "iterate.h"
#include "kkt_system.h"
#include "least_norm_multipliers.h"
#include "newton.h"
#include "problem_builder.h"
#include "qp_model.h"
#include "scaling.h"

namespace {

using dorvqptest::inf;
using dorvqptest::makeProblem;

TEST(ShrinkMultipliers, DriftedMultipliersReturnToTheLeastNormOnes) {
    // min 1/2 (x1^2 + x2^2) s.t. x1 + x2 = 1 (twice), x1 + x2 <= 1: at x = (1/2, 1/2)
    // stationarity asks only y1 + y2 + z = -1/2.
    const dorvqp::Problem p = makeProblem(2, {{0, 0, 1}, {1, 1, 1}},
                                          {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {0, 1, 1}, {1, 1, 1}, {2, 1, 1}},
                                          {0, 0}, {1, 1, -inf}, {1, 1, 1});
    const dorvqp::QpData data = dorvqp::normalise(p);
    dorvqp::QpModel model(data, dorvqp::noScaling(data));
    const dorvqp::Settings settings;
    ASSERT_EQ(model.mEq(), 2);
    ASSERT_EQ(model.mG(), 1);
    dorvqp::KktSystem kkt(model, settings);
    dorvqp::Iterate it;
    it.x = {0.5, 0.5};
    it.s = {1e-9};
    it.z = {1e6};
    it.y = {-0.25 - 0.5e6 + 3e5, -0.25 - 0.5e6 - 3e5};

    dorvqp::Iterate shrunk;
    ASSERT_TRUE(dorvqp::shrinkMultipliers(model, kkt, settings, it, shrunk));
    std::vector<double> before, after;
    model.transposeProducts(it.y, it.z, before);
    model.transposeProducts(shrunk.y, shrunk.z, after);
    for (std::size_t j = 0; j < before.size(); ++j) EXPECT_NEAR(after[j], before[j], 1e-8) << j;
    EXPECT_EQ(shrunk.z[0], 0.0);
    EXPECT_NEAR(shrunk.y[0], -0.25, 1e-8);
    EXPECT_NEAR(shrunk.y[1], -0.25, 1e-8);
    EXPECT_EQ(shrunk.x, it.x);
    EXPECT_EQ(shrunk.s, it.s);

    // The correction that follows factors the Newton system at the shrunk
    // multipliers, where the inequality's row has no weight left.
    dorvqp::NewtonSystem newton(model, settings);
    const std::vector<long double> residual = {1e-9L, -1e-9L};
    dorvqp::Iterate refined;
    ASSERT_TRUE(dorvqp::refineMultipliers(model, newton, residual, shrunk, refined));
    for (double y : refined.y) EXPECT_TRUE(std::isfinite(y));
    for (double z : refined.z) EXPECT_TRUE(std::isfinite(z));
}

TEST(LeastNormMultipliers, AreTheSignConstrainedOnes) {
    // min 1/2 (x1^2 + x2^2) s.t. x1 + x2 = 1, x1 + x2 <= 1, x1 + x2 >= 1: at
    // x = (1/2, 1/2) stationarity asks y + z1 - z2 = -1/2 with z >= 0. Free,
    // the least-norm (y, z1, -z2) would be -1/6 each, so z1 < 0; with the
    // signs kept it is y = -1/4, z1 = 0, z2 = 1/4.
    const dorvqp::Problem p = makeProblem(2, {{0, 0, 1}, {1, 1, 1}},
                                          {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {0, 1, 1}, {1, 1, 1}, {2, 1, 1}},
                                          {0, 0}, {1, -inf, 1}, {1, 1, inf});
    const dorvqp::QpData data = dorvqp::normalise(p);
    dorvqp::QpModel model(data, dorvqp::noScaling(data));
    ASSERT_EQ(model.mEq(), 1);
    ASSERT_EQ(model.mG(), 2);
    const auto& sign = model.gSign();
    const std::size_t upper = sign[0] > 0 ? 0 : 1, lower = 1 - upper;
    dorvqp::Iterate it;
    it.x = {0.5, 0.5};
    it.s = {1e-9, 1e-9};
    it.z.assign(2, 0.0);
    it.z[upper] = 1e6;
    it.z[lower] = 3e6;
    it.y = {-0.5 - 1e6 + 3e6};

    dorvqp::Iterate least;
    ASSERT_TRUE(dorvqp::leastNormMultipliers(model, dorvqp::Settings(), 0.0, false, it, least));
    EXPECT_NEAR(least.y[0], -0.25, 1e-8);
    EXPECT_NEAR(least.z[upper], 0.0, 1e-8);
    EXPECT_NEAR(least.z[lower], 0.25, 1e-8);
    for (double z : least.z) EXPECT_GE(z, 0.0);
    std::vector<double> before, after;
    model.transposeProducts(it.y, it.z, before);
    model.transposeProducts(least.y, least.z, after);
    for (std::size_t j = 0; j < before.size(); ++j) EXPECT_NEAR(after[j], before[j], 1e-8) << j;
    EXPECT_EQ(least.x, it.x);
    EXPECT_EQ(least.s, it.s);
}

TEST(LeastNormMultipliers, OfTheDriftedRowsAloneLeaveTheOthersTheirs) {
    // The problem above on x1, x2, and three more variables with 1/2 x_j^2
    // in the cost, each fixed at 1 by two copies of x_j = 1 with the
    // multipliers (-1, 0) where the least-norm ones are (-1/2, -1/2): only
    // the three drifted rows move, to the same least-norm values; the others
    // keep theirs exactly. On the problem above alone every row drifted: no
    // smaller problem there.
    const std::int64_t extra = 3, n = 2 + extra;
    std::vector<dorvqptest::Entry> P, A = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {0, 1, 1}, {1, 1, 1}, {2, 1, 1}};
    std::vector<double> l = {1, -inf, 1}, u = {1, 1, inf};
    for (std::int64_t j = 0; j < n; ++j) P.push_back({j, j, 1});
    for (std::int64_t j = 2; j < n; ++j)
        for (int copy = 0; copy < 2; ++copy) {
            A.push_back({static_cast<std::int64_t>(l.size()), j, 1});
            l.push_back(1);
            u.push_back(1);
        }
    const dorvqp::QpData data = dorvqp::normalise(makeProblem(n, P, A, std::vector<double>(n, 0.0), l, u));
    dorvqp::QpModel model(data, dorvqp::noScaling(data));
    ASSERT_EQ(model.mEq(), 1 + 2 * extra);
    ASSERT_EQ(model.mG(), 2);
    const auto& rows = model.rows();
    const auto& sign = model.gSign();
    const std::size_t upper = sign[0] > 0 ? 0 : 1, lower = 1 - upper;
    dorvqp::Iterate it;
    it.x.assign(n, 1.0);
    it.x[0] = it.x[1] = 0.5;
    it.s = {1e-9, 1e-9};
    it.z.assign(2, 0.0);
    it.z[upper] = 1e6;
    it.z[lower] = 3e6;
    it.y.assign(model.mEq(), 0.0);
    const std::int64_t drifted = rows[0].eqIndex;
    it.y[drifted] = -0.5 - 1e6 + 3e6;
    for (std::size_t i = 3; i < rows.size(); i += 2) it.y[rows[i].eqIndex] = -1.0;

    dorvqp::Iterate least;
    ASSERT_TRUE(dorvqp::leastNormMultipliers(model, dorvqp::Settings(), 0.0, true, it, least));
    EXPECT_NEAR(least.y[drifted], -0.25, 1e-8);
    EXPECT_NEAR(least.z[upper], 0.0, 1e-8);
    EXPECT_NEAR(least.z[lower], 0.25, 1e-8);
    for (std::size_t i = 3; i < rows.size(); ++i) EXPECT_EQ(least.y[rows[i].eqIndex], it.y[rows[i].eqIndex]) << i;
    std::vector<double> before, after;
    model.transposeProducts(it.y, it.z, before);
    model.transposeProducts(least.y, least.z, after);
    for (std::size_t j = 0; j < before.size(); ++j) EXPECT_NEAR(after[j], before[j], 1e-8) << j;

    const dorvqp::Problem small = makeProblem(2, {{0, 0, 1}, {1, 1, 1}},
                                              {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {0, 1, 1}, {1, 1, 1}, {2, 1, 1}},
                                              {0, 0}, {1, -inf, 1}, {1, 1, inf});
    const dorvqp::QpData smallData = dorvqp::normalise(small);
    dorvqp::QpModel smallModel(smallData, dorvqp::noScaling(smallData));
    dorvqp::Iterate smallIt = it;
    smallIt.x = {0.5, 0.5};
    smallIt.y = {it.y[drifted]};
    EXPECT_FALSE(dorvqp::leastNormMultipliers(smallModel, dorvqp::Settings(), 0.0, true, smallIt, least));
}

TEST(AbsorbDualResidual, MovesTheFreeVariablesByTheLeastNormLeastSquaresStep) {
    // P = diag(2, [1 1; 1 1]), singular on x2, x3; x1 >= 0 is active. Of the
    // residual (5e-9, 3e-9, 1e-9), x1's is its bound's to take; P's range on
    // x2, x3 is (1, 1), so the least-squares step cancels (2e-9, 2e-9) with
    // the least-norm dx = -(1e-9, 1e-9), where plain conjugate gradients on
    // the inconsistent system would diverge.
    const dorvqp::Problem p = makeProblem(3, {{0, 0, 2}, {1, 1, 1}, {2, 1, 1}, {2, 2, 1}}, {{0, 0, 1}}, {0, 0, 0},
                                          {0}, {inf});
    const dorvqp::QpData data = dorvqp::normalise(p);
    dorvqp::QpModel model(data, dorvqp::noScaling(data));
    ASSERT_EQ(model.mG(), 1);
    dorvqp::Iterate it;
    it.x = {0.0, 0.5, -0.5};
    it.s = {1e-9};
    it.z = {1.0};
    it.y = {};
    dorvqp::Iterate absorbed;
    ASSERT_TRUE(dorvqp::absorbDualResidual(model, {5e-9L, 3e-9L, 1e-9L}, it, absorbed));
    EXPECT_EQ(absorbed.x[0], 0.0);
    EXPECT_NEAR(absorbed.x[1] - it.x[1], -1e-9, 1e-15);
    EXPECT_NEAR(absorbed.x[2] - it.x[2], -1e-9, 1e-15);
    EXPECT_EQ(absorbed.z, it.z);
    EXPECT_EQ(absorbed.y, it.y);
}

}  // namespace
