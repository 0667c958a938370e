// Which system a problem's iterations factor. A transport-like problem of
// 300 bounded columns and 10 rows, whose normal equations are 10 x 10
// against an augmented system of 610 rows: where P is diagonal (an LP, a
// separable QP) the automatic choice takes the normal equations by their
// forecast; a P that couples columns keeps the augmented system, and the
// settings' choice by name overrides the forecast.
#include <gtest/gtest.h>

#include <vector>

#include "dorvqp/io.h"
#include "kkt_system.h"
#include "problem_builder.h"
#include "qp_model.h"
#include "scaling.h"
#include "testdata.h"

namespace {

using dorvqptest::Entry;
using dorvqptest::makeProblem;

enum class Objective { linear, separable, coupled };

struct Case {
    const char* name;
    Objective objective;
    dorvqp::KktForm form;
    bool normalEquations;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

dorvqp::Problem transport(Objective objective) {
    constexpr int n = 300, rows = 10;
    std::vector<Entry> P, A;
    std::vector<double> l, u;
    for (int j = 0; j < n; ++j) {
        A.push_back({j % rows, j, 1.0});
        A.push_back({(j / rows) % rows, j, 1.0});
        if (objective != Objective::linear) P.push_back({j, j, 1.0});
        if (objective == Objective::coupled && j > 0) P.push_back({j, j - 1, 0.25});
    }
    for (int r = 0; r < rows; ++r) l.push_back(5.0), u.push_back(5.0);
    for (int j = 0; j < n; ++j) {
        A.push_back({rows + j, j, 1.0});
        l.push_back(0.0), u.push_back(1.0);
    }
    std::vector<double> q(n);
    for (int j = 0; j < n; ++j) q[j] = 1.0 + (j % 7);
    return makeProblem(n, P, A, q, l, u);
}

class KktFormChoice : public ::testing::TestWithParam<Case> {};

TEST_P(KktFormChoice, FollowsTheForecastWherePIsDiagonal) {
    const Case& c = GetParam();
    const dorvqp::Problem problem = transport(c.objective);
    const dorvqp::QpData data = dorvqp::normalise(problem);
    const dorvqp::QpModel model(data, dorvqp::noScaling(data));
    dorvqp::Settings settings;
    settings.kktForm = c.form;
    const dorvqp::KktSystem kkt(model, settings);
    EXPECT_EQ(kkt.choice().normalEquations, c.normalEquations);
    if (c.form == dorvqp::KktForm::automatic && c.objective != Objective::coupled) {
        EXPECT_TRUE(kkt.choice().compared);
        EXPECT_LT(kkt.choice().normalCost, kkt.choice().augmentedCost);
    }
}

using dorvqp::KktForm;
INSTANTIATE_TEST_SUITE_P(
    Problems, KktFormChoice,
    ::testing::Values(Case{"lp_automatic", Objective::linear, KktForm::automatic, true},
                      Case{"separable_qp_automatic", Objective::separable, KktForm::automatic, true},
                      Case{"coupled_qp_automatic", Objective::coupled, KktForm::automatic, false},
                      Case{"coupled_qp_asked_for_normal", Objective::coupled, KktForm::normalEquations, false},
                      Case{"separable_qp_asked_for_augmented", Objective::separable, KktForm::augmented, false},
                      Case{"separable_qp_asked_for_normal", Objective::separable, KktForm::normalEquations, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The augmented system is analysed only where a floor of its cost, from its
// entries, does not lose to the normal equations already: on AFIRO it does
// (both forms' costs are close there, so a floor far below the analysis
// would miss it); on STAIR, where the augmented system is the cheaper, a
// floor above the analysis would take the normal equations.
struct FileCase {
    const char* file;
    bool normalEquations, augmentedAnalysed;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.file; }

class KktFormOfFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(KktFormOfFile, AnalysesTheAugmentedSystemOnlyWhereItsFloorDoesNotLose) {
    if (!dorvtest::haveSharedData()) GTEST_SKIP() << "../shared/data is not present";
    const FileCase& c = GetParam();
    const dorvqp::QpData data = dorvqp::normalise(dorvqp::readMps(dorvtest::sharedDataDir() + "/mps/" + c.file));
    const dorvqp::QpModel model(data, dorvqp::noScaling(data));
    const dorvqp::KktSystem kkt(model, dorvqp::Settings{});
    EXPECT_EQ(kkt.choice().normalEquations, c.normalEquations);
    EXPECT_EQ(kkt.choice().augmentedAnalysed, c.augmentedAnalysed);
    EXPECT_EQ(kkt.choice().normalEquations, kkt.choice().normalCost < kkt.choice().augmentedCost);
}

INSTANTIATE_TEST_SUITE_P(SharedData, KktFormOfFile,
                         ::testing::Values(FileCase{"afiro.mps", true, false}, FileCase{"stair.mps", false, true},
                                           FileCase{"25fv47.mps", true, true}),
                         [](const ::testing::TestParamInfo<FileCase>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
