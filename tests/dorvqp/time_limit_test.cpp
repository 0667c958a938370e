// The time limit holds within one factorisation on a problem whose single
// factorisations and ordering analyses are long (BOYD1: a KKT matrix of
// 186 540 rows with quasi-dense rows): the solve ends with time_limit and the
// best iterate so far, and overshoots the limit by at most the bound below,
// far less than one of its iterations took before the factor object could be
// stopped (minutes under slow BLAS kernels).
#include <gtest/gtest.h>

#include "dorvqp/io.h"
#include "dorvqp/solve.h"
#include "testdata.h"

namespace {

TEST(TimeLimit, HoldsWithinOneFactorisationOnALargeProblem) {
    if (!dorvtest::haveSharedData()) GTEST_SKIP() << "../shared/data is not present";
    const dorvqp::Problem p = dorvqp::readProblem(dorvtest::sharedDataDir() + "/qp/BOYD1");
    dorvqp::Settings settings;
    settings.timeLimit = 1.0;
    settings.verbosity = 0;
    const dorvqp::Result r = dorvqp::solve(p, settings);
    EXPECT_EQ(r.status, dorvqp::Status::time_limit);
    // One factorisation of BOYD1 (or one analysis of a candidate ordering)
    // takes well under this on a slow machine.
    constexpr double overshoot = 10.0;
    EXPECT_LT(r.seconds, settings.timeLimit + overshoot);
}

}  // namespace
