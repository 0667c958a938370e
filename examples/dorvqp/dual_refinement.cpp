/*
 * Corrects an iterate's multipliers with one Newton solve driven by the dual residual alone,
 * keeping its x and s. A false return means the factorisation failed and out was left untouched.
 */
#include "dual_refinement.h"

#include <algorithm>

namespace dorvqp {

bool refineMultipliers(QpModel& model, NewtonSystem& newton, const Scaling& scaling,
                       const std::vector<double>& dualResidual, const Iterate& it, Iterate& out) {
    if (!newton.factor(it.s, it.z)) return false;
    // The scaled problem's dual residual is c D times the original's.
    std::vector<double> bx(dualResidual.size()), dx, dy, dz;
    for (std::size_t j = 0; j < bx.size(); ++j) bx[j] = -dualResidual[j] * scaling.D[j] * scaling.c;
    const std::vector<double> by(model.mEq(), 0.0), bz(model.mG(), 0.0);
    newton.solve(bx, by, bz, dx, dy, dz);
    out = it;
    for (std::size_t i = 0; i < dy.size(); ++i) out.y[i] += dy[i];
    // The clip keeps z nonnegative: 0.2 with a step of -0.5 becomes 0.
    for (std::size_t k = 0; k < dz.size(); ++k) out.z[k] = std::max(out.z[k] + dz[k], 0.0);
    return true;
}

}  // namespace dorvqp
