// The KKT system's pivot threshold. The equality rows of STCQP2 carry only
// the regularisation on their diagonal, so at the factor object's usual
// threshold most of their pivots are delayed (2.5x the flops): the second
// factorisation tries the low threshold and keeps it, and a solve that
// refinement cannot make accurate enough returns to the usual one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dorvhost/host.h"
#include "dorvqp/dorvqp.h"
#include "kkt_system.h"
#include "qp_model.h"
#include "scaling.h"
#include "testdata.h"

namespace {

struct Counts {
    int factorizations;
    int low;
};

Counts countsOf(const dorvqp::KktSystem& kkt) {
    return {kkt.statistics().factorizations, kkt.statistics().lowPivotFactorizations};
}

class PivotThreshold : public ::testing::Test {
protected:
    void SetUp() override {
        if (!dorvtest::haveSharedData()) GTEST_SKIP() << "../shared/data is not present";
        data_ = dorvqp::normalise(dorvqp::readProblem(dorvtest::sharedDataDir() + "/qp/STCQP2"));
        scaling_ = dorvqp::equilibrate(data_, settings_.ruizIterations, settings_.minScaleFactor,
                                       settings_.maxScaleFactor);
        model_ = std::make_unique<dorvqp::QpModel>(data_, scaling_);
        mode_.weight.assign(static_cast<std::size_t>(model_->m()), 1.0);
        bx_.assign(static_cast<std::size_t>(model_->n()), 1.0);
        t_.assign(static_cast<std::size_t>(model_->m()), 0.0);
    }

    // The residual a solve leaves on the balanced rows.
    double solve(dorvqp::KktSystem& kkt, bool fromStart = false) {
        if (!fromStart) x_.clear(), w_.clear();
        const double r = kkt.solve(bx_, t_, x_, w_, fromStart);
        return r;
    }

    dorvqp::Settings settings_;
    dorvqp::QpData data_;
    dorvqp::Scaling scaling_;
    std::unique_ptr<dorvqp::QpModel> model_;
    dorvqp::KktMode mode_;
    std::vector<double> bx_, t_, x_, w_;
};

TEST_F(PivotThreshold, TheSecondFactorisationKeepsTheLowThresholdAndSolvesAsAccurately) {
    dorvqp::KktSystem kkt(*model_, settings_);
    ASSERT_TRUE(kkt.factor(mode_));
    const double usual = solve(kkt);
    const std::vector<double> usualX = x_;
    ASSERT_TRUE(kkt.factor(mode_));
    EXPECT_EQ(countsOf(kkt).factorizations, 2);
    EXPECT_EQ(countsOf(kkt).low, 1);
    const double low = solve(kkt);
    EXPECT_LE(usual, 1e-12);
    EXPECT_LE(low, 1e-12);
    EXPECT_EQ(countsOf(kkt).factorizations, 2) << "the solve went back to the usual threshold";
    // Two accurate solves of one system.
    double size = 0.0, difference = 0.0;
    for (std::size_t j = 0; j < x_.size(); ++j) {
        size = std::max(size, std::fabs(usualX[j]));
        difference = std::max(difference, std::fabs(x_[j] - usualX[j]));
    }
    EXPECT_LE(difference, 1e-6 * size);
}

TEST_F(PivotThreshold, TheUsualThresholdStaysWhereTheLowOneSavesTooLittleOrIsOff) {
    struct Case {
        const char* what;
        double lowThreshold;
        double cost;
        Counts afterThree;
    };
    const Case cases[] = {
        {"the probe saves too little: it is factored again at the usual threshold", 1e-12, 1e30, {4, 1}},
        {"no low threshold", 0.0, 2.0, {3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings_.lowPivotThreshold = c.lowThreshold;
        settings_.delayedPivotCost = c.cost;
        dorvqp::KktSystem kkt(*model_, settings_);
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(kkt.factor(mode_));
        EXPECT_EQ(countsOf(kkt).factorizations, c.afterThree.factorizations);
        EXPECT_EQ(countsOf(kkt).low, c.afterThree.low);
        EXPECT_LE(solve(kkt), 1e-12);
    }
}

TEST_F(PivotThreshold, AnInaccurateSolveReturnsToTheUsualThresholdForGood) {
    // Every residual counts as inaccurate: the first solve at the low
    // threshold factors again at the usual one and solves there, from the
    // start it was given.
    settings_.lowPivotAccuracy = 0.0;
    for (bool fromStart : {false, true}) {
        SCOPED_TRACE(fromStart ? "from a start" : "plain");
        dorvqp::KktSystem kkt(*model_, settings_);
        ASSERT_TRUE(kkt.factor(mode_));
        ASSERT_TRUE(kkt.factor(mode_));
        ASSERT_EQ(countsOf(kkt).low, 1);
        x_.assign(static_cast<std::size_t>(model_->n()), 0.0);
        w_.assign(static_cast<std::size_t>(model_->m()), 0.0);
        EXPECT_LE(solve(kkt, fromStart), 1e-12);
        EXPECT_EQ(countsOf(kkt).factorizations, 3);
        ASSERT_TRUE(kkt.factor(mode_));
        EXPECT_EQ(countsOf(kkt).factorizations, 4);
        EXPECT_EQ(countsOf(kkt).low, 1);
    }
}

// The return to the usual threshold factors again: stopped there, the solve
// keeps what the low threshold gave, and later solves report that there are
// no factors instead of failing in the factor object.
TEST_F(PivotThreshold, AStopDuringTheReturnLeavesNoFactorsAndLaterSolvesSayNone) {
    settings_.lowPivotAccuracy = 0.0;
    dorvqp::KktSystem kkt(*model_, settings_);
    ASSERT_TRUE(kkt.factor(mode_));
    ASSERT_TRUE(kkt.factor(mode_));
    ASSERT_EQ(countsOf(kkt).low, 1);
    {
        const dorvhost::FactorStop stop([] { return true; });
        EXPECT_LE(solve(kkt), 1e-12);
        EXPECT_TRUE(kkt.stopped());
        EXPECT_EQ(solve(kkt), std::numeric_limits<double>::infinity());
        EXPECT_EQ(x_, std::vector<double>(x_.size(), 0.0));
    }
    ASSERT_TRUE(kkt.factor(mode_));
    EXPECT_LE(solve(kkt), 1e-12);
    EXPECT_EQ(countsOf(kkt).low, 1);
}

TEST_F(PivotThreshold, ARunThatMayNotLowerItReturnsToTheUsualThreshold) {
    dorvqp::KktSystem kkt(*model_, settings_);
    ASSERT_TRUE(kkt.factor(mode_));
    ASSERT_TRUE(kkt.factor(mode_));
    ASSERT_EQ(countsOf(kkt).low, 1);
    kkt.allowLowPivotThreshold(false);
    for (int k = 0; k < 2; ++k) ASSERT_TRUE(kkt.factor(mode_));
    EXPECT_EQ(countsOf(kkt).factorizations, 4);
    EXPECT_EQ(countsOf(kkt).low, 1);
}

// The problem to the tolerance at the low threshold, and when every solve
// sends it back to the usual one.
TEST_F(PivotThreshold, TheProblemMeetsTheToleranceEitherWay) {
    const dorvqp::Problem p = dorvqp::readProblem(dorvtest::sharedDataDir() + "/qp/STCQP2");
    for (double accuracy : {1e-6, 0.0}) {
        SCOPED_TRACE(accuracy);
        dorvqp::Settings s;
        s.verbosity = 0;
        s.lowPivotAccuracy = accuracy;
        const dorvqp::Result r = dorvqp::solve(p, s);
        EXPECT_STREQ(dorvqp::statusName(r.status), "optimal");
        EXPECT_LE(r.primalResidual, 1e-9);
        EXPECT_LE(r.dualResidual, 1e-9);
    }
}

}  // namespace
