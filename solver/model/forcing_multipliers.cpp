#include "forcing_multipliers.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "symmetric_product.h"

namespace dorvqp {

void settleForcingMultipliers(const QpData& original,
                              const std::vector<std::vector<std::pair<std::int64_t, int>>>& forcedBounds,
                              const std::vector<std::int64_t>& order, const std::vector<double>& x,
                              std::vector<double>& w) {
    // The entries of the forcing rows and of the bound rows they force.
    std::vector<char> wanted(static_cast<std::size_t>(original.m), 0);
    bool any = false;
    for (std::size_t i = 0; i < forcedBounds.size(); ++i) {
        if (forcedBounds[i].empty()) continue;
        any = true;
        wanted[i] = 1;
        for (const auto& bound : forcedBounds[i]) wanted[bound.first] = 1;
    }
    if (!any) return;
    std::vector<std::unordered_map<std::int64_t, double>> entries(static_cast<std::size_t>(original.m));
    std::vector<double> boundEntry(static_cast<std::size_t>(original.m), 0.0);
    std::vector<std::int64_t> boundColumn(static_cast<std::size_t>(original.m), -1);
    for (std::size_t k = 0; k < original.A.size(); ++k) {
        const std::int64_t i = original.A.row[k];
        if (!wanted[i]) continue;
        entries[i][original.A.col[k]] = original.A.value[k];
        boundEntry[i] = original.A.value[k];
        boundColumn[i] = original.A.col[k];
    }
    for (const std::int64_t i : order) {
        // The bound of row r holds with side s when s w_r >= g t, g = s a_ij / c_r;
        // every g has the same sign, the opposite of the row's side.
        // Each variable of the row needs a bound row to take its share.
        std::size_t covered = 0;
        for (const auto& bound : forcedBounds[i])
            covered += entries[i].count(boundColumn[bound.first]) && boundEntry[bound.first] != 0.0;
        if (covered != entries[i].size()) continue;
        double low = 0.0, high = 0.0;  // t >= low (g < 0) or t <= high (g > 0)
        for (const auto& [row, side] : forcedBounds[i]) {
            const auto found = entries[i].find(boundColumn[row]);
            if (side == 0 || found == entries[i].end() || boundEntry[row] == 0.0) continue;
            const double g = side * found->second / boundEntry[row];
            const double limit = side * w[row] / g;
            if (g < 0.0) low = std::max(low, limit);
            else if (g > 0.0) high = std::min(high, limit);
        }
        const double t = low > 0.0 ? low : high;
        if (t == 0.0) continue;
        w[i] += t;
        for (const auto& [row, side] : forcedBounds[i]) {
            const auto found = entries[i].find(boundColumn[row]);
            if (found != entries[i].end() && boundEntry[row] != 0.0) w[row] -= found->second * t / boundEntry[row];
        }
    }
    // The dual equation of each variable with a forced bound, summed in long
    // double, decides that bound's multiplier.
    std::vector<long double> dual(original.q.begin(), original.q.end());
    addSymmetricLowerProduct<long double>(original.n, original.P.colStart.data(), original.P.row.data(),
                                          [&](std::int64_t k) { return static_cast<long double>(original.P.value[k]); },
                                          x.data(), dual.data());
    for (std::size_t k = 0; k < original.A.size(); ++k)
        dual[original.A.col[k]] += static_cast<long double>(original.A.value[k]) * w[original.A.row[k]];
    // A bound that a chain's later row lists without a side has its side
    // in the list of the row that forced it.
    std::vector<int> boundSide(static_cast<std::size_t>(original.m), 0);
    for (const auto& bounds : forcedBounds)
        for (const auto& [row, side] : bounds)
            if (side != 0) boundSide[row] = side;
    std::vector<char> done(static_cast<std::size_t>(original.m), 0);
    for (const auto& bounds : forcedBounds)
        for (const auto& entry : bounds) {
            const std::int64_t row = entry.first;
            if (done[row] || boundEntry[row] == 0.0) continue;
            done[row] = 1;
            const int side = boundSide[row];
            const std::int64_t j = boundColumn[row];
            long double next = w[row] - dual[j] / boundEntry[row];
            // A multiplier the rounding would turn to the wrong side is zero.
            if (side * next < 0.0L) next = 0.0L;
            dual[j] += boundEntry[row] * (static_cast<double>(next) - static_cast<long double>(w[row]));
            w[row] = static_cast<double>(next);
        }
}

}  // namespace dorvqp
