// Every reduced solve against the system it reduces, per row kind and KKT
// mode. The KKT system eliminates one-entry rows into the diagonal, merges
// the sides of a row into one multiplier and leaves the dropped rows out;
// the Newton system eliminates dz and recovers it per side. Each solve is
// checked on the unreduced equations:
//   KKT row form:  P x + A'w = bx (no P in the multipliers' mode), and per
//                  row a_i'x - c_i w_i = t_i (c_i = 1/weight, the equality
//                  diagonal, or w_i = 0 for a row without a weight);
//   Newton:        P dx + Aeq'dy + G'dz = bx, Aeq dx = by, G dx - (s/z) dz = bz.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kkt_system.h"
#include "newton.h"
#include "problem_builder.h"
#include "qp_model.h"
#include "scaling.h"

namespace {

using dorvqp::RowKind;
using dorvqptest::Entry;
using dorvqptest::inf;

// A row's equation holds when what is left is within this share of its
// terms' size, or of the right-hand sides' (of order 1: a decoupled row's
// multiplier is 1e-14 of its activity, not zero).
constexpr double relativeTolerance = 1e-9;

// The same numbers on every platform.
class Numbers {
public:
    double uniform(double lo, double hi) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return lo + (hi - lo) * static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }
    // Spread over orders of magnitude, as z/s is near the end of a run.
    double spread() { return std::pow(10.0, uniform(-3.0, 3.0)); }

private:
    std::uint64_t state_ = 2024;
};

struct RowCase {
    const char* name;
    RowKind kind;                // of the first added row
    std::vector<Entry> entries;  // rows numbered from 0 after the base rows
    std::vector<double> l, u;
};

constexpr std::int64_t n = 4, baseRows = 2;

// min 1/2 x'Px + q'x with P positive definite and coupled, two general rows,
// and the rows of the case after them.
dorvqp::Problem problemWith(const RowCase& c) {
    std::vector<Entry> a = {{0, 0, 1}, {0, 1, 1}, {1, 1, -2}, {1, 2, 1}, {1, 3, 0.5}};
    for (Entry e : c.entries) a.push_back({e.row + baseRows, e.col, e.value});
    std::vector<double> l = {-inf, -1}, u = {4, 6};
    l.insert(l.end(), c.l.begin(), c.l.end());
    u.insert(u.end(), c.u.begin(), c.u.end());
    return dorvqptest::makeProblem(n, {{0, 0, 2}, {1, 0, 0.5}, {1, 1, 1}, {2, 2, 3}, {3, 3, 1}, {3, 2, -0.25}}, a,
                                   {1, -1, 0.5, 2}, l, u);
}

const RowCase rowCases[] = {
    {"equality", RowKind::Equality, {{0, 1, 1}, {0, 2, -1}}, {1}, {1}},
    {"general, one side", RowKind::General, {{0, 0, 3}, {0, 3, -1}}, {-inf}, {2}},
    {"general, two sides", RowKind::General, {{0, 0, 1}, {0, 2, 1}, {0, 3, 1}}, {-1}, {3}},
    {"singleton, one side", RowKind::Singleton, {{0, 3, 2}}, {-inf}, {5}},
    {"singleton, two sides", RowKind::Singleton, {{0, 2, -3}}, {-1}, {4}},
    {"empty", RowKind::Empty, {}, {-1}, {1}},
    {"free", RowKind::Free, {{0, 0, 1}, {0, 3, 1}}, {-inf}, {inf}},
    // x3 <= 2 where the equality x3 = 1 fixes x3.
    {"implied", RowKind::Implied, {{0, 3, 1}, {1, 3, 1}}, {-inf, 1}, {2, 1}},
    // x1 + x2 <= 0 with x1, x2 >= 0: both bounds become equalities.
    {"forcing", RowKind::Forcing, {{0, 1, 1}, {0, 2, 1}, {1, 1, 1}, {2, 2, 1}}, {-inf, 0, 0}, {0, inf, inf}},
};

// How a mode weighs the rows; `active` is the weight of the row under test.
enum class Mode { newton, polishActive, polishInactive, multipliersActive, multipliersInactive };
const Mode modes[] = {Mode::newton, Mode::polishActive, Mode::polishInactive, Mode::multipliersActive,
                      Mode::multipliersInactive};
const char* modeName(Mode m) {
    switch (m) {
        case Mode::newton: return "Newton";
        case Mode::polishActive: return "polish, the row active";
        case Mode::polishInactive: return "polish, the row inactive";
        case Mode::multipliersActive: return "multipliers, the row active";
        case Mode::multipliersInactive: return "multipliers, the row inactive";
    }
    return "";
}

// |lhs - rhs| within relativeTolerance of the size of the terms.
void expectHolds(long double left, long double size, const std::string& what) {
    EXPECT_LE(std::fabs(static_cast<double>(left)), relativeTolerance * (static_cast<double>(size) + 1.0)) << what;
}

// a_i'v and the size of its terms, for row i of the model's A.
struct RowProduct {
    long double value = 0.0L, size = 0.0L;
};
std::vector<RowProduct> rowProducts(const dorvqp::QpModel& model, const std::vector<double>& v) {
    std::vector<RowProduct> p(static_cast<std::size_t>(model.m()));
    model.A().forEach([&](std::int64_t i, std::int64_t j, std::int64_t k) {
        const long double term = static_cast<long double>(model.A().values[k]) * v[j];
        p[i].value += term;
        p[i].size += std::fabs(term);
    });
    return p;
}

// bx - P x - A'w, entry by entry, with the size of each entry's terms.
void expectDualRows(const dorvqp::QpModel& model, bool withP, const std::vector<double>& bx,
                    const std::vector<double>& x, const std::vector<double>& w) {
    std::vector<long double> left(bx.begin(), bx.end()), size(bx.size());
    for (std::size_t j = 0; j < bx.size(); ++j) size[j] = std::fabs(bx[j]);
    auto add = [&](std::int64_t j, long double term) {
        left[j] -= term;
        size[j] += std::fabs(term);
    };
    if (withP)
        model.P().forEach([&](std::int64_t i, std::int64_t j, std::int64_t k) {
            const long double v = model.P().values[k];
            add(i, v * x[j]);
            if (i != j) add(j, v * x[i]);
        });
    model.A().forEach([&](std::int64_t i, std::int64_t j, std::int64_t k) {
        add(j, static_cast<long double>(model.A().values[k]) * w[i]);
    });
    for (std::size_t j = 0; j < bx.size(); ++j) expectHolds(left[j], size[j], "dual row " + std::to_string(j));
}

// The weight each row gets in a polish or multipliers mode: the row under
// test (the first added one) active or not, the others in a fixed pattern.
dorvqp::KktMode modeFor(const dorvqp::QpModel& model, const dorvqp::KktSystem& kkt, Mode m) {
    dorvqp::KktMode mode;
    const bool polish = m == Mode::polishActive || m == Mode::polishInactive;
    const bool active = m == Mode::polishActive || m == Mode::multipliersActive;
    mode.withoutP = !polish;
    mode.equalityDiagonal = polish ? 0.0 : 1.0;
    const auto& rows = model.rows();
    mode.weight.assign(rows.size(), 0.0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool on = i == static_cast<std::size_t>(baseRows) ? active : i % 2 == 0;
        if (!on) continue;
        if (rows[i].kind == RowKind::General) mode.weight[i] = polish ? HUGE_VAL : 1.0;
        if (rows[i].kind == RowKind::Singleton) mode.weight[i] = polish ? kkt.decouplingWeight() : 1.0;
    }
    return mode;
}

void checkRowForm(const dorvqp::QpModel& model, dorvqp::KktSystem& kkt, Mode m, Numbers& numbers) {
    const dorvqp::KktMode mode = modeFor(model, kkt, m);
    ASSERT_TRUE(kkt.factor(mode));
    const auto& rows = model.rows();
    std::vector<double> bx(static_cast<std::size_t>(model.n())), t(rows.size()), x, w;
    for (double& v : bx) v = numbers.uniform(-1.0, 1.0);
    for (double& v : t) v = numbers.uniform(-1.0, 1.0);
    if (mode.withoutP) {
        // Without P the x block is A'w = bx alone: as in the multipliers' own
        // systems, bx is A'w0 of multipliers of the rows the mode weighs.
        std::vector<double> w0(rows.size(), 0.0);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].kind == RowKind::Equality || mode.weight[i] > 0.0) w0[i] = numbers.uniform(-1.0, 1.0);
        model.multiplyATranspose(w0, bx);
    }
    kkt.solve(bx, t, x, w);
    expectDualRows(model, !mode.withoutP, bx, x, w);
    const std::vector<RowProduct> ax = rowProducts(model, x);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string what = "row " + std::to_string(i);
        const double weight = mode.weight[i];
        const RowKind kind = rows[i].kind;
        const bool kept = kind == RowKind::Equality || kind == RowKind::General || kind == RowKind::Singleton;
        if (!kept || (kind == RowKind::Singleton && weight == 0.0)) {
            EXPECT_EQ(w[i], 0.0) << what;
            continue;
        }
        // c_i: the equality diagonal, 1/weight, or the decoupling diagonal of
        // a general row without weight.
        const long double c = kind == RowKind::Equality ? mode.equalityDiagonal
                              : std::isinf(weight)      ? 0.0L
                              : weight > 0.0            ? 1.0L / weight
                                                        : static_cast<long double>(kkt.decouplingWeight());
        const long double cw = c * w[i];
        expectHolds(ax[i].value - cw - t[i], ax[i].size + std::fabs(cw) + std::fabs(t[i]), what);
    }
}

void checkNewton(const dorvqp::QpModel& model, const dorvqp::Settings& settings, Numbers& numbers) {
    dorvqp::NewtonSystem newton(model, settings);
    const auto mG = static_cast<std::size_t>(model.mG());
    std::vector<double> s(mG), z(mG), bx(static_cast<std::size_t>(model.n())), by(static_cast<std::size_t>(model.mEq())),
        bz(mG), dx, dy, dz;
    for (std::size_t k = 0; k < mG; ++k) s[k] = numbers.spread(), z[k] = numbers.spread();
    for (double& v : bx) v = numbers.uniform(-1.0, 1.0);
    for (double& v : by) v = numbers.uniform(-1.0, 1.0);
    for (double& v : bz) v = numbers.uniform(-1.0, 1.0);
    ASSERT_TRUE(newton.factor(s, z));
    newton.solve(bx, by, bz, dx, dy, dz);
    std::vector<double> w;
    model.rowMultipliers(dy, dz, w);
    expectDualRows(model, true, bx, dx, w);
    const std::vector<RowProduct> adx = rowProducts(model, dx);
    const auto& rows = model.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const dorvqp::RowInfo& info = rows[i];
        if (info.kind == RowKind::Equality)
            expectHolds(adx[i].value - by[info.eqIndex], adx[i].size + std::fabs(by[info.eqIndex]),
                        "equality row " + std::to_string(i));
        for (int side = 0; side < info.gCount; ++side) {
            const std::size_t k = static_cast<std::size_t>(info.gFirst + side);
            const long double wdz = static_cast<long double>(s[k]) / z[k] * dz[k];
            expectHolds(model.gSign()[k] * adx[i].value - wdz - bz[k], adx[i].size + std::fabs(wdz) + std::fabs(bz[k]),
                        "side " + std::to_string(side) + " of row " + std::to_string(i));
        }
    }
}

TEST(KktReduction, EachReducedSolveMeetsTheUnreducedSystemPerRowKindAndMode) {
    const dorvqp::Settings settings;
    Numbers numbers;
    for (const RowCase& c : rowCases) {
        SCOPED_TRACE(c.name);
        const dorvqp::QpData data = dorvqp::normalise(problemWith(c));
        const dorvqp::QpModel model(data, dorvqp::noScaling(data));
        ASSERT_EQ(static_cast<int>(model.rows()[baseRows].kind), static_cast<int>(c.kind))
            << "the case does not make the row kind it is for";
        dorvqp::KktSystem kkt(model, settings);
        for (Mode m : modes) {
            SCOPED_TRACE(modeName(m));
            if (m == Mode::newton) checkNewton(model, settings, numbers);
            else checkRowForm(model, kkt, m, numbers);
        }
    }
}

}  // namespace
