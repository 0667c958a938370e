// The polish decouples the rows it guesses inactive; the unknown of such a
// row is dropped from the polished point, so it must stay near zero even
// when the row's activity is large: min 1/2 |x|^2 - x1 - x2 s.t.
// 1e5 (x1 + x2) >= -1e9, optimum x = (1, 1).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "iterate.h"
#include "kkt_system.h"
#include "polish.h"
#include "problem_builder.h"
#include "qp_model.h"
#include "scaling.h"

namespace {

using dorvqptest::inf;
using dorvqptest::makeProblem;

TEST(Polish, AnInactiveRowWithALargeActivityLeavesNoDualResidual) {
    const dorvqp::Problem p =
        makeProblem(2, {{0, 0, 1}, {1, 1, 1}}, {{0, 0, 1e5}, {0, 1, 1e5}}, {-1, -1}, {-1e9}, {inf});
    const dorvqp::QpData data = dorvqp::normalise(p);
    dorvqp::QpModel model(data, dorvqp::noScaling(data));
    const dorvqp::Settings settings;
    ASSERT_EQ(model.mG(), 1);
    dorvqp::KktSystem kkt(model, settings);
    dorvqp::Iterate it;
    it.x = {1.0 - 1e-7, 1.0 + 1e-7};
    it.z = {1e-12};
    it.s = {1e5 * (it.x[0] + it.x[1]) + 1e9};

    dorvqp::Iterate polished;
    ASSERT_TRUE(dorvqp::polish(model, kkt, settings, it, polished));
    EXPECT_NEAR(polished.x[0], 1.0, 1e-10);
    EXPECT_NEAR(polished.x[1], 1.0, 1e-10);
    EXPECT_LE(dorvqp::measureOriginal(model, polished).measure.dualResidual, 1e-10);
}

}  // namespace
