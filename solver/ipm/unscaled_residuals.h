// The residuals of an iterate on the original, unscaled problem, summed in
// long double: the residuals a user checks. Near the end the multipliers of a
// degenerate problem are large, and a residual summed in double carries the
// rounding of its largest terms (several times 1e-16 of them); in the scaled
// problem it also carries the rounding of the scaled data.
#pragma once

#include <vector>

#include "iterate.h"
#include "qp_data.h"
#include "qp_model.h"
#include "scaling.h"

namespace dorvqp {

struct UnscaledResiduals {
    double primal = 0.0;  // largest violation of l <= A x <= u
    double dual = 0.0;    // largest entry of P x + q + A'w
    std::vector<double> dualResidual;  // P x + q + A'w itself
    // Workspace, reused by the next measure into the same object.
    std::vector<double> x, w;
    std::vector<long double> sum, ax;
};

// The original variables D x and multipliers of A's rows E w / c (w the
// equality or signed inequality multipliers of each row) of an iterate.
void originalVariables(const Scaling& scaling, const Iterate& it, std::vector<double>& x);
void originalMultipliers(const QpModel& model, const Scaling& scaling, const Iterate& it, std::vector<double>& w);
// Row i's entry of originalMultipliers.
double originalMultiplier(const QpModel& model, const Scaling& scaling, const Iterate& it, std::size_t i);

// At those: into r, reusing its storage.
void unscaledResiduals(const QpData& original, const QpModel& model, const Scaling& scaling, const Iterate& it,
                       UnscaledResiduals& r);
UnscaledResiduals unscaledResiduals(const QpData& original, const QpModel& model, const Scaling& scaling,
                                    const Iterate& it);

}  // namespace dorvqp
