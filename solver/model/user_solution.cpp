#include "user_solution.h"

#include "forcing_multipliers.h"

namespace dorvqp {

UserSolution userSolution(const QpModel& model, const std::vector<double>& xs, const std::vector<double>& ys,
                          const std::vector<double>& zs, double allowedDualResidual) {
    const QpData& data = model.original();
    UserSolution s;
    model.originalVariables(xs, s.x);
    std::vector<double> w;
    model.originalMultipliers(ys, zs, w);
    std::vector<double> settled = w;
    settleForcingMultipliers(data, model.forcedBounds(), model.forcingOrder(), s.x, settled);
    measurePoint(data, s.x, settled, {}, s.measure);
    if (settled != w && !(s.measure.dualResidual <= allowedDualResidual)) {
        settled = w;
        measurePoint(data, s.x, settled, {}, s.measure);
    }
    splitRowMultipliers(data, settled, s.y, s.z);
    return s;
}

}  // namespace dorvqp
