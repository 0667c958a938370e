// The elastic feasibility problem: its optimum is the least total violation
// of the rows, its multipliers prove an infeasible problem infeasible on the
// problem's own data, and the bounds of x stay hard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dorvqp/check.h"
#include "dorvqp/solve.h"
#include "certificate_projection.h"
#include "elastic.h"
#include "problem_builder.h"

namespace {

using dorvqptest::inf;
using dorvqptest::makeProblem;

// x1 + x2 >= lower with 0 <= x <= 1 (as bounds, not rows) and x1 - x2 = 0.
dorvqp::Problem twoVariables(double lower) {
    dorvqp::Problem p = makeProblem(2, {}, {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, -1}}, {1, 2}, {lower, 0}, {inf, 0});
    p.lb = {0, 0};
    p.ub = {1, 1};
    return p;
}

struct Case {
    double lower;      // of x1 + x2
    double violation;  // least total violation of the rows
};

class Elastic : public ::testing::TestWithParam<Case> {};

TEST_P(Elastic, FindsTheLeastViolationAndACertificateWhenItIsPositive) {
    const dorvqp::Problem p = twoVariables(GetParam().lower);
    const dorvqp::Problem e = dorvqp::elasticProblem(p);
    ASSERT_EQ(e.m, p.m);
    ASSERT_EQ(e.n, p.n + 3);  // one violation for the one-sided row, two for the equality
    const dorvqp::Result r = dorvqp::solve(e);
    ASSERT_EQ(r.status, dorvqp::Status::optimal);
    EXPECT_NEAR(r.objective, GetParam().violation, 1e-8);
    // The bounds stay hard: the violation is taken by the rows.
    EXPECT_LE(r.x[0], 1.0 + 1e-9);
    EXPECT_LE(r.x[1], 1.0 + 1e-9);
    const std::vector<double> z(r.z.begin(), r.z.begin() + p.n);
    const dorvqp::FarkasMeasures f = dorvqp::checkPrimalInfeasibility(p, r.y, z);
    EXPECT_EQ(f.proves(1e-9), GetParam().violation > 0.0) << "support " << f.support << " residual " << f.residual;
}

INSTANTIATE_TEST_SUITE_P(Rows, Elastic, ::testing::Values(Case{1.5, 0.0}, Case{3.0, 1.0}, Case{2.5, 0.5}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return "violation" + std::to_string(static_cast<int>(info.param.violation * 10));
                         });

TEST(Elastic, AnInfeasibleProblemEndsWithAVerifiedCertificate) {
    const dorvqp::Problem p = twoVariables(3.0);
    const dorvqp::Result r = dorvqp::solve(p);
    ASSERT_EQ(r.status, dorvqp::Status::primal_infeasible);
    EXPECT_TRUE(dorvqp::checkPrimalInfeasibility(p, r.certificateY, r.certificateZ).proves(1e-9));
}

// Ax >= b, x >= 0 with the last row of A one part in 1e8 from a
// combination of the others: the interior-point run's diverging multipliers
// look like a certificate on the scaled problem and fail on the original;
// the elastic problem must then decide.
TEST(Elastic, ACertificateThatFailsOnTheOriginalProblemFallsBackToTheElasticProblem) {
    const std::vector<std::vector<double>> rows = {{1, -5, 2, 8, -6},
                                                   {2, 4, -1, -2, -2},
                                                   {-5, -1, -1, -1, -8},
                                                   {9, -9, 5, -9, -6},
                                                   {11, -35, 15, 22.0000001, -10}};
    std::vector<dorvqptest::Entry> entries;
    for (std::int64_t i = 0; i < 5; ++i)
        for (std::int64_t j = 0; j < 5; ++j) entries.push_back({i, j, rows[i][j]});
    dorvqp::Problem p = makeProblem(5, {}, entries, std::vector<double>(5, 0.0), {7, 0, 0, -5, -2},
                                    std::vector<double>(5, inf));
    p.lb.assign(5, 0.0);
    p.ub.assign(5, inf);
    const dorvqp::Result r = dorvqp::solve(p);
    ASSERT_EQ(r.status, dorvqp::Status::primal_infeasible);
    EXPECT_TRUE(dorvqp::checkPrimalInfeasibility(p, r.certificateY, r.certificateZ).proves(1e-9));
}

// x1 + x2 - x3 in [3, hi0] and x1 + x2 in [lo1, 1], x1 and x2 free, x3 in
// [lb3, ub3]: infeasible, proved by y = (-1, 1), z = (0, 0, -1).
struct Sides {
    const char* name;
    double hi0, lo1, lb3, ub3;
};

class NearestCertificate : public ::testing::TestWithParam<Sides> {};

TEST_P(NearestCertificate, TurnsMultipliersThatMissAtyPlusZIntoAProof) {
    const Sides& c = GetParam();
    dorvqp::Problem p =
        makeProblem(3, {}, {{0, 0, 1}, {0, 1, 1}, {0, 2, -1}, {1, 0, 1}, {1, 1, 1}}, {0, 0, 0}, {3, c.lo1}, {c.hi0, 1});
    p.lb = {-inf, -inf, c.lb3};
    p.ub = {inf, inf, c.ub3};
    // What an elastic solve that stalls leaves: the right signs and support,
    // A'y + z off by 1e-4 on the free variables.
    const std::vector<double> y0 = {-1.0, 1.0 + 1e-4};
    ASSERT_FALSE(dorvqp::checkPrimalInfeasibility(p, y0, dorvqp::farkasBoundMultipliers(p, y0)).proves(1e-9));
    const dorvqp::Result r = dorvqp::solve(dorvqp::certificateProjection(p, y0));
    ASSERT_EQ(r.x.size(), 2u);
    const dorvqp::FarkasMeasures f = dorvqp::checkPrimalInfeasibility(p, r.x, dorvqp::farkasBoundMultipliers(p, r.x));
    EXPECT_TRUE(f.proves(1e-9)) << "residual " << f.residual << " support " << f.support << " size " << f.size;
    EXPECT_LT(f.support, -0.5 * f.size);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NearestCertificate,
    ::testing::Values(Sides{"oneSided", inf, -inf, 0, inf}, Sides{"ranged", 5, -2, 0, inf},
                      Sides{"equalityAndBoxed", 3, -inf, 0, 4}, Sides{"fixedVariable", inf, -2, 2, 2}),
    [](const ::testing::TestParamInfo<Sides>& info) { return std::string(info.param.name); });

}  // namespace
