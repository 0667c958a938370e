// The Ipopt runner's multipliers in dorvqp's convention for the bound forms a
// Problem can carry (lb/ub, fixed, a bound both in lb/ub and as a row) and for
// a maximisation. The problem, solved by hand:
//     minimise ½ xᵀ[2 1; 1 2]x − x1 − x2 + 0.5,  x1 + x2 = 0.4,  x1 ≤ 0.1
// x = (0.1, 0.3), objective 0.23, P x + q = (−0.5, −0.3): the equality row
// takes 0.3 and x1's upper bound the 0.2 left.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dorvqp/check.h"
#include "ipopt_solve.h"

namespace {

constexpr double inf = HUGE_VAL;

struct Case {
    const char* name;
    std::vector<double> lb, ub;
    bool boundRowToo;  // x1 ≤ 0.1 also as a row of A
    bool maximize;     // the negated objective, maximised
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

dorvqp::Problem build(const Case& c) {
    dorvqp::Problem p;
    p.name = c.name;
    p.n = 2;
    p.m = c.boundRowToo ? 2 : 1;
    const double s = c.maximize ? -1.0 : 1.0;
    p.P = dorvqp::SparseMatrix::fromTriplets(2, 2, {0, 1, 1}, {0, 0, 1}, {2 * s, 1 * s, 2 * s});
    p.q = {-s, -s};
    p.r = 0.5 * s;
    p.maximize = c.maximize;
    std::vector<std::int64_t> rows = {0, 0}, cols = {0, 1};
    std::vector<double> values = {1, 1};
    p.l = {0.4};
    p.u = {0.4};
    if (c.boundRowToo) {
        rows.push_back(1), cols.push_back(0), values.push_back(1);
        p.l.push_back(-inf), p.u.push_back(0.1);
    }
    p.A = dorvqp::SparseMatrix::fromTriplets(p.m, 2, rows, cols, values);
    p.lb = c.lb;
    p.ub = c.ub;
    dorvqp::validate(p);
    return p;
}

class IpoptPeer : public testing::TestWithParam<Case> {};

TEST_P(IpoptPeer, GivesDorvqpsMultipliers) {
    const dorvqp::Problem p = build(GetParam());
    const dorvqp::Result r = peers::solveWithIpopt(p, 30.0);
    ASSERT_EQ(r.status, dorvqp::Status::optimal);
    ASSERT_EQ(r.x.size(), 2u);
    EXPECT_NEAR(r.x[0], 0.1, 1e-8);
    EXPECT_NEAR(r.x[1], 0.3, 1e-8);
    EXPECT_NEAR(r.objective, GetParam().maximize ? -0.23 : 0.23, 1e-8);
    // The bound's 0.2 goes to z or to the row; either way Aᵀy + z carries it.
    ASSERT_EQ(r.y.size(), static_cast<std::size_t>(p.m));
    ASSERT_EQ(r.z.size(), 2u);
    EXPECT_NEAR(r.y[0], 0.3, 1e-7);
    EXPECT_NEAR(r.z[0] + (p.m > 1 ? r.y[1] : 0.0), 0.2, 1e-7);
    EXPECT_NEAR(r.z[1], 0.0, 1e-7);
    const dorvqp::SolutionMeasures m = dorvqp::measureSolution(p, r.x, r.y, r.z);
    EXPECT_LE(m.dualResidual, 1e-9);
    EXPECT_LE(m.primalResidual, 1e-9);
    EXPECT_LE(m.signViolation, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    BoundForms, IpoptPeer,
    testing::Values(Case{"ub", {-inf, 0.0}, {0.1, inf}, false, false},
                    Case{"fixed", {0.1, -inf}, {0.1, inf}, false, false},
                    Case{"ub_and_row", {-inf, -inf}, {0.1, inf}, true, false},
                    Case{"row_only", {}, {}, true, false},
                    Case{"maximised", {-inf, 0.0}, {0.1, inf}, false, true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
