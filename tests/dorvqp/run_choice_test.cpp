// Which run a solve reports when the first one broke down and was repeated:
// the better point of the two unless the repeat run ended with a verdict
// (the first run's point was kept whenever the repeat broke down too, even
// when the repeat had reached pres 2e-11 and the first stopped at 2.3e4).
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>

#include "run_choice.h"

namespace {

using dorvqp::Measures;
using dorvqp::RunOutcome;
using dorvqp::Status;

// A run's outcome whose point is at `distance` from termination (none: no
// iterate).
RunOutcome run(Status status, double distance, bool hasIterate = true) {
    RunOutcome r;
    r.status = status;
    r.hasIterate = hasIterate;
    r.measures.primalResidual = distance;
    return r;
}

double distance(const Measures& m) { return m.primalResidual; }

struct Case {
    const char* name;
    RunOutcome first, second;
    bool keepsSecond;
    Status status;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KeptRun : public ::testing::TestWithParam<Case> {};

TEST_P(KeptRun, IsTheBetterPointUnlessTheRepeatEndedWithAVerdict) {
    Case c = GetParam();
    const RunOutcome& kept = dorvqp::keptRun(c.first, c.second, distance);
    EXPECT_EQ(&kept == &c.second, c.keepsSecond);
    EXPECT_STREQ(dorvqp::statusName(kept.status), dorvqp::statusName(c.status));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, KeptRun,
    ::testing::Values(
        Case{"both_break_down_the_repeat_nearer", run(Status::numerical_error, 2.3e13),
             run(Status::numerical_error, 20.0), true, Status::numerical_error},
        Case{"both_break_down_the_first_nearer", run(Status::numerical_error, 20.0),
             run(Status::numerical_error, 2.3e13), false, Status::numerical_error},
        Case{"the_repeat_breaks_down_before_its_first_iterate", run(Status::numerical_error, 20.0),
             run(Status::numerical_error, 0.0, false), false, Status::numerical_error},
        Case{"a_limit_stops_the_repeat_nearer", run(Status::numerical_error, 2.3e13), run(Status::time_limit, 20.0),
             true, Status::time_limit},
        Case{"a_limit_stops_the_repeat_farther", run(Status::numerical_error, 20.0), run(Status::interrupted, 2.3e13),
             false, Status::interrupted},
        Case{"a_limit_stops_the_repeat_at_its_start", run(Status::numerical_error, 20.0),
             run(Status::max_iterations, 0.0, false), false, Status::max_iterations},
        Case{"the_repeat_is_optimal", run(Status::numerical_error, 0.5), run(Status::optimal, 0.9), true,
             Status::optimal},
        Case{"the_repeat_proves_infeasibility", run(Status::numerical_error, 0.5),
             run(Status::primal_infeasible, 1e9), true, Status::primal_infeasible},
        Case{"the_first_run_has_no_iterate", run(Status::numerical_error, 0.0, false),
             run(Status::numerical_error, 1e9), true, Status::numerical_error}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A first optimum refused by the check of its vectors (a forcing row's
// multiplier on a missing side: 7.7e6 on MAROS in another row order) against
// a repeat run that breaks down at 1.6e-9: the point handed back is the
// repeat run's. A NaN check counts as no better than any.
TEST(KeptRun, ARefusedOptimumCompetesAtItsCheckedResidual) {
    auto dual = [](const Measures& m) { return m.dualResidual; };
    for (const double checked : {7.7e6, static_cast<double>(NAN)}) {
        RunOutcome first, second;
        first.status = Status::optimal, first.hasIterate = true, first.measures.dualResidual = 4e-10;
        second.status = Status::numerical_error, second.hasIterate = true, second.measures.dualResidual = 1.6e-9;
        dorvqp::chargeRefusedOptimum(first, Status::numerical_error, checked);
        EXPECT_EQ(&dorvqp::keptRun(first, second, dual), &second) << checked;
    }
    // An optimum the check let stand, or a first run that was no optimum,
    // keeps its own measure.
    for (const auto& [status, reported] : {std::pair{Status::optimal, Status::optimal},
                                           std::pair{Status::numerical_error, Status::numerical_error}}) {
        RunOutcome first;
        first.status = status, first.measures.dualResidual = 4e-10;
        dorvqp::chargeRefusedOptimum(first, reported, 7.7e6);
        EXPECT_EQ(first.measures.dualResidual, 4e-10);
    }
}

}  // namespace
