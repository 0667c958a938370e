// The checks the statuses rest on, given vectors with a NaN or an infinity:
// such a vector is no point, no certificate and no direction, so what depends
// on it measures NaN and proves nothing (a largest entry taken with std::max,
// or a sign tested with v > 0, passes over NaN and reported 0).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "dorvqp/check.h"
#include "problem_builder.h"

namespace {

using dorvqptest::inf;
using dorvqptest::makeProblem;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// min 1/2 x1^2 - x2 s.t. x1 >= 1, x1 <= 0, 0 <= x1 + x2 <= 5, x2 >= 0 (a
// bound): infeasible, y = (-1, 1, 0) with z = 0 proves it.
dorvqp::Problem infeasible() {
    dorvqp::Problem p = makeProblem(2, {{0, 0, 1}}, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {2, 1, 1}}, {0, -1},
                                    {1, -inf, 0}, {inf, 0, 5});
    p.lb = {-inf, 0};
    p.ub = {inf, inf};
    return p;
}

struct PointCase {
    const char* name;
    std::vector<double> x, y, z;
    bool primalUnknown;  // the point itself is not one: objective and pres unknown too
};

void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }

class CheckOfNonFinitePoint : public ::testing::TestWithParam<PointCase> {};

TEST_P(CheckOfNonFinitePoint, MeasuresNaNWhereTheVectorEnters) {
    const PointCase& c = GetParam();
    const dorvqp::SolutionMeasures m = dorvqp::measureSolution(infeasible(), c.x, c.y, c.z);
    EXPECT_TRUE(std::isnan(m.dualResidual)) << m.dualResidual;
    EXPECT_EQ(std::isnan(m.primalResidual), c.primalUnknown) << m.primalResidual;
    EXPECT_EQ(std::isnan(m.objective), c.primalUnknown) << m.objective;
    if (!c.primalUnknown) {
        EXPECT_TRUE(std::isnan(m.signViolation));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, CheckOfNonFinitePoint,
    ::testing::Values(PointCase{"x_nan", {nan, nan}, {0, 0, 0}, {0, 0}, true},
                      PointCase{"x_minus_inf", {-infinity, 0}, {0, 0, 0}, {0, 0}, true},
                      PointCase{"y_nan", {0.5, 0.5}, {nan, 0, 0}, {0, 0}, false},
                      PointCase{"z_inf", {0.5, 0.5}, {0, 0, 0}, {0, infinity}, false}),
    [](const ::testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

struct CertificateCase {
    const char* name;
    std::vector<double> y, z;
};

void PrintTo(const CertificateCase& c, std::ostream* os) { *os << c.name; }

class CheckOfNonFiniteCertificate : public ::testing::TestWithParam<CertificateCase> {};

TEST_P(CheckOfNonFiniteCertificate, ProvesNothing) {
    const CertificateCase& c = GetParam();
    const dorvqp::FarkasMeasures f = dorvqp::checkPrimalInfeasibility(infeasible(), c.y, c.z);
    EXPECT_FALSE(f.proves(1e-9)) << "size " << f.size << " residual " << f.residual << " support " << f.support;
    EXPECT_TRUE(std::isnan(f.size) && std::isnan(f.residual) && std::isnan(f.support));
}

INSTANTIATE_TEST_SUITE_P(Vectors, CheckOfNonFiniteCertificate,
                         ::testing::Values(CertificateCase{"y_nan_on_an_unused_row", {-1, 1, nan}, {0, 0}},
                                           CertificateCase{"z_inf", {-1, 1, 0}, {0, infinity}},
                                           CertificateCase{"y_inf", {-infinity, infinity, 0}, {0, 0}}),
                         [](const ::testing::TestParamInfo<CertificateCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(CheckOfNonFiniteCertificate, TheFiniteCertificateStillProves) {
    EXPECT_TRUE(dorvqp::checkPrimalInfeasibility(infeasible(), {-1, 1, 0}, {0, 0}).proves(1e-9));
}

struct DirectionCase {
    const char* name;
    std::vector<double> d;
};

void PrintTo(const DirectionCase& c, std::ostream* os) { *os << c.name; }

class CheckOfNonFiniteDirection : public ::testing::TestWithParam<DirectionCase> {};

// min -x1 - x2 s.t. x1 >= 0, x2 >= 0: unbounded along (1, 1).
TEST_P(CheckOfNonFiniteDirection, ProvesNothing) {
    const dorvqp::Problem p = makeProblem(2, {}, {{0, 0, 1}, {1, 1, 1}}, {-1, -1}, {0, 0}, {inf, inf});
    const dorvqp::RayMeasures r = dorvqp::checkDualInfeasibility(p, GetParam().d);
    EXPECT_FALSE(r.proves(1e-9)) << "size " << r.size << " slope " << r.slope;
    EXPECT_TRUE(std::isnan(r.size) && std::isnan(r.slope) && std::isnan(r.curvature) && std::isnan(r.coneViolation));
    EXPECT_TRUE(dorvqp::checkDualInfeasibility(p, {1, 1}).proves(1e-9));
}

INSTANTIATE_TEST_SUITE_P(Vectors, CheckOfNonFiniteDirection,
                         ::testing::Values(DirectionCase{"inf", {infinity, 1}}, DirectionCase{"nan", {1, nan}},
                                           DirectionCase{"inf_and_huge", {infinity, -6.8e100}}),
                         [](const ::testing::TestParamInfo<DirectionCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
