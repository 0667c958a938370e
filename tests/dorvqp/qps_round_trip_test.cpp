// writeQps and readMps: a problem written and read back is the same
// problem, and problem directories of ../shared/data/qp solve alike in both
// forms.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "dorvqp/dorvqp.h"
#include "mps_text.h"
#include "problem_builder.h"
#include "testdata.h"

namespace {

namespace fs = std::filesystem;
using dorvqp::Problem;

class QpsRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test)
            if (c == '/') c = '_';
        path_ = (fs::temp_directory_path() / ("dorvqp-qps-" + std::to_string(::getpid()) + "-" + test + ".qps")).string();
    }
    void TearDown() override { fs::remove(path_); }

    Problem again(const Problem& p) const {
        dorvqp::writeQps(path_, p);
        return dorvqp::readMps(path_);
    }
    std::string path_;
};

// Every kind of row, bound and Hessian entry the writer has a branch for.
TEST_F(QpsRoundTrip, EveryRowAndBoundKindReadsBack) {
    using dorvqptest::inf;
    // Rows: equality, lower only, upper only, two-sided, free. P given in
    // both triangles for (1, 0), the upper one only for (2, 1).
    Problem p = dorvqptest::makeProblem(
        5, {{0, 0, 2}, {1, 0, 0.5}, {0, 1, 0.5}, {1, 2, -1}, {2, 2, 3}},
        {{0, 0, 1}, {0, 1, 1}, {1, 1, -2}, {2, 2, 0.1}, {3, 0, 1}, {3, 2, 1}, {4, 1, 7}},
        {1, 0, -3, 0, 0}, {1, -2, -inf, 0.1, -inf}, {1, inf, 4, 0.7, inf}, 2.5);
    // Free, fixed, [0, inf) by default, below 0 at most (no lower bound),
    // [0, upper < 0]... impossible, so [-3, -1]; column 4 appears nowhere.
    p.lb = {-inf, 2, 0, -inf, -3};
    p.ub = {inf, 2, inf, -1, -1};
    p.maximize = false;
    p.variableNames = {"x", "fixed", "plain", "negative", "unused"};
    p.rowNames = {"eq", "ge", "le", "two sided", "free"};  // a blank: written as R1..
    const Problem back = again(p);
    dorvqptest::expectSameProblem(p, back);
    EXPECT_EQ(back.variableNames, p.variableNames);
    EXPECT_EQ(back.rowNames, (std::vector<std::string>{"R1", "R2", "R3", "R4", "R5"}));

    p.maximize = true;
    for (double& v : p.P.values) v = -v;
    p.rowNames.clear();
    dorvqptest::expectSameProblem(p, again(p));
}

class QpsSharedData : public QpsRoundTrip, public ::testing::WithParamInterface<const char*> {};

TEST_P(QpsSharedData, BothFormsSolveAlike) {
    const std::string name = GetParam();
    const std::string dir = name == "HS21" ? dorvtest::projectDataDir() + "/qp/HS21"
                                           : dorvtest::sharedDataDir() + "/qp/" + name;
    if (name != "HS21" && !dorvtest::haveSharedData()) GTEST_SKIP() << "../shared/data is not present";
    const Problem directory = dorvqp::readProblemDirectory(dir);
    const Problem file = again(directory);
    dorvqptest::expectSameProblem(directory, file);
    dorvqp::Settings settings;
    const dorvqp::Result a = dorvqp::solve(directory, settings), b = dorvqp::solve(file, settings);
    EXPECT_EQ(a.status, dorvqp::Status::optimal);
    EXPECT_EQ(a.status, b.status);
    EXPECT_NEAR(a.objective, b.objective, 1e-9 * std::max(1.0, std::fabs(a.objective)));
}

INSTANTIATE_TEST_SUITE_P(Problems, QpsSharedData,
                         ::testing::Values("HS21", "QAFIRO", "DUALC1", "GENHS28", "HS76", "QPTEST", "PRIMAL1"));

}  // namespace
