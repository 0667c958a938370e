// Checks on the problem's own data, summed in long double: the measures of
// its normal form, on vectors of the problem's sizes.
#include "dorvqp/check.h"

#include <string>

#include "measures.h"
#include "qp_data.h"

namespace dorvqp {
namespace {

void requireSize(const Problem& p, const std::vector<double>& v, std::int64_t n, const char* what) {
    if (static_cast<std::int64_t>(v.size()) != n)
        throw BadInput((p.name.empty() ? std::string("problem") : p.name) + ": " + what + " has " +
                       std::to_string(v.size()) + " entries, expected " + std::to_string(n));
}

}  // namespace

SolutionMeasures measureSolution(const Problem& p, const std::vector<double>& x, const std::vector<double>& y,
                                 const std::vector<double>& z) {
    const QpData d = normalise(p);
    requireSize(p, x, p.n, "x");
    requireSize(p, y, p.m, "y");
    if (!z.empty()) requireSize(p, z, p.n, "z");
    PointMeasure m;
    measurePoint(d, x, rowMultipliers(d, y, z), z, m);
    return {d.userObjective(m.objective), m.primalResidual, m.dualResidual, m.signViolation};
}

FarkasMeasures checkPrimalInfeasibility(const Problem& p, const std::vector<double>& y, const std::vector<double>& z) {
    const QpData d = normalise(p);
    requireSize(p, y, p.m, "y");
    requireSize(p, z, p.n, "z");
    return measureFarkas(d, y, z);
}

RayMeasures checkDualInfeasibility(const Problem& p, const std::vector<double>& dir) {
    const QpData d = normalise(p);
    requireSize(p, dir, p.n, "the direction");
    return measureRay(d, dir);
}

}  // namespace dorvqp
