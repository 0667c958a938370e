// The iterate of the interior-point method and its residuals, with the
// measures a user judges it by: computed in the scaled problem, reported on
// the original one.
#pragma once

#include <vector>

#include "measures.h"
#include "qp_model.h"

namespace dorvqp {

struct Iterate {
    std::vector<double> x, y, z, s;  // scaled: variables, equality and inequality duals, slacks
};

struct Residuals {
    std::vector<double> dual;      // P x + q + Aeq'y + G'z
    std::vector<double> eq;        // Aeq x - beq
    std::vector<double> ineq;      // G x - h (without the slack)
    std::vector<double> px;        // P x
    std::vector<double> ax;        // A x, every row
    double xPx = 0.0, qx = 0.0;
};

// Unscaled, absolute: what the final line reports.
struct Measures {
    double primalObjective = 0.0;
    double dualObjective = 0.0;
    double primalResidual = 0.0;  // largest violation of l <= Ax <= u
    // The largest violation beyond the rows' rounding allowances (rows too
    // large for the tolerance, roundingAllowances): primalResidual where
    // there are none.
    double primalExcess = 0.0;
    double dualResidual = 0.0;    // largest entry of P x + q + A'y
    double gap = 0.0;             // |primal - dual objective|
    // The sizes the residuals are differences of (Settings::toleranceRel),
    // computed only when it is set: max |Ax|, |side| and max |Px|, |A'w|, |q|.
    double primalScale = 0.0;
    double dualScale = 0.0;
    double mu = 0.0;              // s'z / mG (scaled)
};

// The side of row `info` that the iterate holds active (its multiplier
// above its slack, the largest ratio of the two), or -1.
std::int64_t activeSide(const RowInfo& info, const Iterate& it);
// activeSide of every inequality row (-1 for the equalities).
std::vector<std::int64_t> activeSides(const QpModel& model, const Iterate& it);

// Into r, reusing its storage (the iterations' steady state allocates nothing).
void computeResiduals(const QpModel& model, const Iterate& it, Residuals& r);
Residuals computeResiduals(const QpModel& model, const Iterate& it);
// allowance: per row of the original problem, or empty.
Measures computeMeasures(const QpModel& model, const Iterate& it, const Residuals& res,
                         const std::vector<double>& allowance);

// An iterate on the original data: its variables and row multipliers there,
// and their measure.
struct OriginalPoint {
    std::vector<double> x, w;
    PointMeasure measure;

    OriginalPoint() = default;
    // With the storage a measure of the model's iterates needs, so that the
    // iterations' confirmations allocate nothing.
    explicit OriginalPoint(const QpModel& model);
};
// Into p, reusing its storage.
void measureOriginal(const QpModel& model, const Iterate& it, OriginalPoint& p);
OriginalPoint measureOriginal(const QpModel& model, const Iterate& it);

// Certificates for a direction or a diverging iterate, tested on the unscaled
// problem with relative tolerance eps; work is their scratch space.
bool certifiesPrimalInfeasible(const QpModel& model, const std::vector<double>& y, const std::vector<double>& z,
                               double eps, Residuals& work);
bool certifiesDualInfeasible(const QpModel& model, const std::vector<double>& dx, double eps, Residuals& work);

}  // namespace dorvqp
