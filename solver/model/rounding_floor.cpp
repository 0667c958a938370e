#include "rounding_floor.h"

#include <cmath>
#include <limits>

namespace dorvqp {
namespace {

// Roundings of one unit each add up like a random walk: a sum of k terms is
// off by about sqrt(k) units, and by a few times that in its tails.
constexpr double kRoundingSpread = 4.0;

double roundingUnit(double size) { return size * std::numeric_limits<double>::epsilon() / 2.0; }

}  // namespace

double RoundingFloor::unit() const { return roundingUnit(termSize); }
double ExactSumRows::unit() const { return roundingUnit(side); }

ExactSumRows equalitiesBeyondTolerance(const QpData& data, double tolerance) {
    ExactSumRows rows;
    for (std::int64_t i = 0; i < data.m; ++i) {
        if (data.l[i] != data.u[i] || !isFiniteBound(data.l[i])) continue;
        const double side = std::fabs(data.l[i]);
        if (!(roundingUnit(side) > tolerance)) continue;
        ++rows.count;
        if (side > rows.side) rows.row = i, rows.side = side;
    }
    return rows;
}

std::vector<double> roundingAllowances(const QpData& data, double tolerance) {
    if (equalitiesBeyondTolerance(data, tolerance).count == 0) return {};
    std::vector<std::int64_t> terms(data.m, 0);
    for (std::int64_t i : data.A.row) ++terms[i];
    std::vector<double> allowance(data.m, 0.0);
    for (std::int64_t i = 0; i < data.m; ++i) {
        if (data.l[i] != data.u[i] || !isFiniteBound(data.l[i])) continue;
        const double unit = roundingUnit(std::fabs(data.l[i]));
        if (unit > tolerance) allowance[i] = kRoundingSpread * std::sqrt(static_cast<double>(terms[i])) * unit;
    }
    return allowance;
}

RoundingFloor primalRoundingFloor(const QpData& data, const std::vector<double>& x, const std::vector<double>& w,
                                  double tolerance) {
    std::vector<long double> sum(data.m, 0.0L);
    std::vector<double> size(data.m, 0.0);
    std::vector<std::int64_t> terms(data.m, 0);
    for (std::size_t k = 0; k < data.A.size(); ++k) {
        const std::int64_t i = data.A.row[k];
        const double term = data.A.value[k] * x[data.A.col[k]];
        sum[i] += static_cast<long double>(data.A.value[k]) * x[data.A.col[k]];
        size[i] += std::fabs(term);
        ++terms[i];
    }
    RoundingFloor floor;
    bool allRounding = true;
    double gapShare = 0.0;
    for (std::int64_t i = 0; i < data.m; ++i) {
        double violation = 0.0;
        if (isFiniteBound(data.l[i])) violation = static_cast<double>(data.l[i] - sum[i]);
        if (isFiniteBound(data.u[i])) violation = std::max(violation, static_cast<double>(sum[i] - data.u[i]));
        if (std::isnan(violation)) allRounding = false;
        if (!(violation > tolerance)) continue;
        RoundingFloor row;
        row.row = i;
        row.violation = violation;
        row.termSize = size[i];
        row.terms = terms[i];
        const double spread = kRoundingSpread * std::sqrt(static_cast<double>(terms[i])) * row.unit();
        allRounding = allRounding && row.unit() > tolerance && violation <= spread;
        if (!w.empty()) gapShare += std::fabs(w[i]) * violation;
        if (violation > floor.violation) floor = row;
    }
    floor.explainsResidual = floor.row >= 0 && allRounding;
    floor.gapShare = gapShare;
    return floor;
}

}  // namespace dorvqp
