// The Newton system of the interior-point method on  Aeq x = beq, G x + s = h:
//     P dx + Aeq' dy + G' dz = bx
//     Aeq dx             = by
//     G dx - W dz        = bz        W = diag(s/z)
// reduced to the KKT matrix: the rows of G that come from one row of A are
// merged into one KKT row (two-sided rows) or into the diagonal of P
// (single-entry rows, i.e. variable bounds), then dz is recovered from G dx.
#pragma once

#include <vector>

#include "kkt_system.h"
#include "qp_model.h"

namespace dorvqp {

class NewtonSystem {
public:
    NewtonSystem(QpModel& model, const Settings& settings);

    // Factors for the weights of the current iterate; false when it fails.
    bool factor(const std::vector<double>& s, const std::vector<double>& z);
    void solve(const std::vector<double>& bx, const std::vector<double>& by,
               const std::vector<double>& bz, std::vector<double>& dx, std::vector<double>& dy,
               std::vector<double>& dz);
    const KktStatistics& statistics() const { return kkt_.statistics(); }
    // The KKT system itself, for the final polish on the same pattern.
    KktSystem& kkt() { return kkt_; }

private:
    // The reduced solve with the steps of active bounds' multipliers taken
    // from the dual equation.
    void solveWithBoundSteps(const std::vector<double>& bx, const std::vector<double>& by,
                             const std::vector<double>& bz, std::vector<double>& dx, std::vector<double>& dy,
                             std::vector<double>& dz);
    // rx = bx - P dx - Aeq'dy - G'dz; returns its largest entry.
    double firstBlockResidual(const std::vector<double>& bx, const std::vector<double>& dx,
                              const std::vector<double>& dy, const std::vector<double>& dz,
                              std::vector<double>& rx);
    void solveReduced(const std::vector<double>& bx, const std::vector<double>& by,
                      const std::vector<double>& bz, std::vector<double>& dx, std::vector<double>& dy,
                      std::vector<double>& dz);

    QpModel& model_;
    const Settings& settings_;
    KktSystem kkt_;
    std::vector<double> zOverS_;   // per row of G
    std::vector<double> rowWeight_;  // per row of A: sum of z/s over its rows of G
    std::vector<double> xDiag_, cDiag_, rhs_, gdx_, px_, aty_;
    std::vector<std::int64_t> heaviestBound_;  // per variable: a row of G, or -1
};

}  // namespace dorvqp
