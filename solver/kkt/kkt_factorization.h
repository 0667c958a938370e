// The factor object of one KKT pattern, with the arrays it borrows. A KKT
// system makes one, or takes over the one a re-solve kept when its pattern is
// the same: the factor object's analysis (the ordering it chose at its first
// factorisation) then serves the new system as well.
#pragma once

#include <cstdint>
#include <vector>

#include "dorvutil/eqnsolvers.h"

namespace dorvqp {

class KktFactorization {
public:
    // Initialises the solver on the pattern and checks it (symfactor).
    KktFactorization(std::vector<std::int64_t> jc, std::vector<std::int64_t> ir);
    KktFactorization(const KktFactorization&) = delete;
    KktFactorization& operator=(const KktFactorization&) = delete;

    bool hasPattern(const std::vector<std::int64_t>& jc, const std::vector<std::int64_t>& ir) const {
        return jc == jc_ && ir == ir_;
    }
    // The factor object's own pivot threshold and refinement, which a KKT
    // system changes as it goes: a system that takes this over starts from
    // them.
    void restoreControls();
    double usualThreshold() const { return usualThreshold_; }
    std::int64_t usualHostRefinement() const { return usualHostRefinement_; }

    std::vector<double>& values() { return values_; }   // what the solver factors, in the pattern's order
    EqnSolverSparseLDL& solver() { return solver_; }
    const EqnSolverSparseLDL& solver() const { return solver_; }

private:
    const std::vector<std::int64_t> jc_, ir_;
    std::vector<double> values_;
    EqnSolverSparseLDL solver_;
    double usualThreshold_ = 0.0;
    std::int64_t usualHostRefinement_ = 0;
};

}  // namespace dorvqp
