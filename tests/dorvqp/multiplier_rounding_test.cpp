// The multipliers' last bits: where terms of 1e7 meet in a column, the
// dual residual of the doubles is their rounding, and stepping multipliers by
// ulps finds nearby ones that leave less. A bound multiplier keeps its sign,
// a zero one stays zero, and nothing moves more than a few ulps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "iterate.h"
#include "multiplier_rounding.h"
#include "problem_builder.h"
#include "qp_model.h"
#include "scaling.h"

namespace {

using dorvqptest::inf;
using dorvqptest::makeProblem;

// A column-sparse problem like the ones where this matters: each row has
// three entries of 3e3..5e3 on multipliers of 2e3..4e3, so each column sums
// terms of 1e7 and one ulp of a multiplier moves it by about 1e-9. Rows
// 0..79 are equalities, 80..89 upper sides with positive multipliers, 90..94
// lower sides with zero ones; q = -A'w rounded, so that w leaves only the
// rounding of q.
class MultiplierRounding : public ::testing::Test {
protected:
    static constexpr std::int64_t n = 40, m = 95, equalities = 80, positive = 10;

    void SetUp() override {
        std::uint64_t state = 12345;
        auto uniform = [&state] {  // a fixed sequence on every platform
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(state >> 11) / 9007199254740992.0;
        };
        std::vector<dorvqptest::Entry> a;
        std::vector<double> w(m, 0.0), l(m), u(m);
        for (std::int64_t i = 0; i < m; ++i) {
            std::int64_t first = static_cast<std::int64_t>(uniform() * n) % n;
            for (std::int64_t t = 0; t < 3; ++t)
                a.push_back({i, (first + 7 * t) % n, (uniform() < 0.5 ? -1.0 : 1.0) * (3000.0 + 2000.0 * uniform())});
            if (i < equalities + positive) w[i] = (uniform() < 0.5 && i < equalities ? -1.0 : 1.0) * (2000.0 + 2000.0 * uniform());
            l[i] = i < equalities ? 1.0 : i < equalities + positive ? -inf : -1.0;
            u[i] = i < equalities ? 1.0 : i < equalities + positive ? 1.0 : inf;
        }
        std::vector<double> q(n);
        for (std::int64_t j = 0; j < n; ++j) {
            long double sum = 0.0L;
            for (const auto& e : a)
                if (e.col == j) sum += static_cast<long double>(e.value) * w[e.row];
            q[j] = static_cast<double>(-sum);
        }
        data_ = dorvqp::normalise(makeProblem(n, {}, a, q, l, u));
        model_ = std::make_unique<dorvqp::QpModel>(data_, dorvqp::noScaling(data_));
        ASSERT_EQ(model_->mEq(), equalities);
        ASSERT_EQ(model_->mG(), m - equalities);
        it_.x.assign(n, 0.0);
        it_.y.assign(w.begin(), w.begin() + equalities);
        it_.z.assign(w.begin() + equalities, w.end());
        it_.s.assign(m - equalities, 1.0);
    }

    double dualResidual(const dorvqp::Iterate& it) const {
        return dorvqp::measureOriginal(*model_, it).measure.dualResidual;
    }

    dorvqp::QpData data_;
    std::unique_ptr<dorvqp::QpModel> model_;
    dorvqp::Iterate it_;
};

TEST_F(MultiplierRounding, StepsMultipliersByUlpsToLeaveLess) {
    const double before = dualResidual(it_);
    ASSERT_GT(before, 3e-10) << "the fixture should start at the rounding of q";
    dorvqp::Iterate rounded = it_;
    ASSERT_TRUE(dorvqp::roundMultipliers(*model_, 1e-14, rounded));
    const double after = dualResidual(rounded);
    EXPECT_LT(after, 0.5 * before);
    // The last bits only: a few moves of at most 1e-12 of each multiplier.
    for (std::size_t i = 0; i < it_.y.size(); ++i) EXPECT_LE(std::fabs(rounded.y[i] - it_.y[i]), 1e-11 * std::fabs(it_.y[i])) << i;
    for (std::size_t k = 0; k < it_.z.size(); ++k) {
        if (it_.z[k] == 0.0) EXPECT_EQ(rounded.z[k], 0.0) << k;
        else EXPECT_GT(rounded.z[k], 0.0) << k;
        EXPECT_LE(std::fabs(rounded.z[k] - it_.z[k]), 1e-11 * it_.z[k]) << k;
    }
    EXPECT_EQ(rounded.x, it_.x);
    EXPECT_EQ(rounded.s, it_.s);
}

TEST_F(MultiplierRounding, LeavesMultipliersBelowTheTargetAlone) {
    dorvqp::Iterate same = it_;
    EXPECT_FALSE(dorvqp::roundMultipliers(*model_, 1e-6, same));
    EXPECT_EQ(same.y, it_.y);
    EXPECT_EQ(same.z, it_.z);
}

}  // namespace
