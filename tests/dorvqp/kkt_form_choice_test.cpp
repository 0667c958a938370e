// Which system a problem's iterations factor. A transport-like problem of
// 300 bounded columns and 10 rows, whose normal equations are 10 x 10
// against an augmented system of 610 rows: where P is diagonal (an LP, a
// separable QP) the automatic choice takes the normal equations by their
// forecast; a P that couples columns keeps the augmented system, and the
// settings' choice by name overrides the forecast.
#include <gtest/gtest.h>

#include <vector>

#include "kkt_system.h"
#include "problem_builder.h"
#include "qp_model.h"
#include "scaling.h"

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

}  // namespace
