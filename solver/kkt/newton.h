// The Newton system of the interior-point method on  Aeq x = beq, G x + s = h:
//     P dx + Aeq' dy + G' dz = bx
//     Aeq dx             = by
//     G dx - W dz        = bz        W = diag(s/z)
// in the KKT system's row form: the sides of a row of A merge into its net
// multiplier step w_i = d_i (a_i'dx - t_i), d_i the sum of its sides' z/s,
// t_i = (sum of sign z/s bz) / d_i; dz is recovered per side afterwards.
#pragma once

#include <vector>

#include "kkt_system.h"
#include "qp_model.h"

namespace dorvqp {

class NewtonSystem {
public:
    // kept: a re-solve's factor object (KktSystem).
    NewtonSystem(const QpModel& model, const Settings& settings, std::shared_ptr<KktFactorization> kept = nullptr);

    // Factors for the weights of the current iterate; false when it fails.
    bool factor(const std::vector<double>& s, const std::vector<double>& z);
    // Returns the KKT solve's residual (KktSystem::solve).
    double solve(const std::vector<double>& bx, const std::vector<double>& by,
                 const std::vector<double>& bz, std::vector<double>& dx, std::vector<double>& dy,
                 std::vector<double>& dz, const RefinementTarget& target = {});
    const KktStatistics& statistics() const { return kkt_.statistics(); }
    // The KKT system itself, for the end game's modes on the same pattern.
    KktSystem& kkt() { return kkt_; }

private:
    const QpModel& model_;
    KktSystem kkt_;
    KktMode mode_;
    // Workspace, sized once.
    std::vector<double> zOverS_, t_, w_, gdx_;
};

}  // namespace dorvqp
