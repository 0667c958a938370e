// Once the first iterations have sized the workspace, an interior-point
// iteration allocates nothing in the solver or the library: the counting
// operator new of caller_counts.h tells by the caller's shared object who
// asks, and the solver's interrupt callback, polled several times per
// iteration, samples the counts. The host's factor object (MUMPS's
// workspace) is not counted.
// The end game, which works on copies of the iterate, is switched off and
// the tolerances are out of reach, so that every iteration the run makes is
// a steady-state one (their residuals confirmed in long double, too).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caller_counts.h"
#include "dorvqp/io.h"
#include "dorvqp/solve.h"
#include "testdata.h"

namespace {

using callercounts::newCount;

struct Sample {
    unsigned long long solver, library;
};

class SteadyState : public ::testing::TestWithParam<const char*> {};

TEST_P(SteadyState, IterationsAfterTheFirstAllocateNothing) {
    const dorvqp::Problem problem = dorvqp::readProblem(dorvtest::projectDataDir() + "/qp/" + GetParam());
    constexpr int iterations = 24;
    std::vector<Sample> samples;
    samples.reserve(100 * iterations);
    dorvqp::Settings settings;
    settings.verbosity = 0;
    settings.tolerance = settings.gapTolerance = 1e-300;
    settings.maxIterations = iterations;
    settings.endGameGap = settings.endGameResidual = 0.0;
    settings.repeatOnBreakdown = false;
    settings.presolve = false;  // one run: a solve without presolve after a breakdown would set up again
    settings.interrupt = [&] {
        samples.push_back({newCount[callercounts::solverLib].load(), newCount[callercounts::libraryLib].load()});
        return false;
    };
    const dorvqp::Result result = dorvqp::solve(problem, settings);
    ASSERT_GE(result.iterations, iterations / 2) << dorvqp::statusName(result.status) << ": too short a run";
    ASSERT_GT(samples.size(), 10u);
    // The first third of the polls sizes the workspace; the rest of the run
    // is the steady state.
    const Sample& from = samples[samples.size() / 3];
    const Sample& to = samples.back();
    EXPECT_EQ(to.solver - from.solver, 0u) << "allocations by libdorvqp";
    EXPECT_EQ(to.library - from.library, 0u) << "allocations by libdorvutil";
    // The counting sees the set-up's allocations, so it counts at all.
    EXPECT_GT(samples.front().solver, 0u);
}

INSTANTIATE_TEST_SUITE_P(ShippedProblems, SteadyState, ::testing::Values("HS21", "HS76", "GENHS28"));

}  // namespace
