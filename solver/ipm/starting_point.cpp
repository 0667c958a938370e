#include "starting_point.h"

#include <algorithm>
#include <cstddef>

namespace dorvqp {
namespace {

// Added to both sets where the least-squares point is already the optimum
// (every product zero): a start on the boundary cannot move.
constexpr double emptyInteriorShift = 1.0;

double sum(const std::vector<double>& v) {
    double total = 0.0;
    for (double e : v) total += e;
    return total;
}

void shift(std::vector<double>& v, double by) {
    for (double& e : v) e += by;
}

}  // namespace

void shiftIntoInterior(std::vector<double>& s, std::vector<double>& z) {
    if (s.empty()) return;
    const double lowestS = *std::min_element(s.begin(), s.end()), lowestZ = *std::min_element(z.begin(), z.end());
    shift(s, std::max(-1.5 * lowestS, 0.0));
    shift(z, std::max(-1.5 * lowestZ, 0.0));
    double product = 0.0;
    for (std::size_t k = 0; k < s.size(); ++k) product += s[k] * z[k];
    const double sumS = sum(s), sumZ = sum(z);
    if (!(product > 0.0)) {
        shift(s, emptyInteriorShift);
        shift(z, emptyInteriorShift);
        return;
    }
    shift(s, 0.5 * product / sumZ);
    shift(z, 0.5 * product / sumS);
}

}  // namespace dorvqp
