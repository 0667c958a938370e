/*
 * Sets up the sparse LDL solver on arrays this object owns, and records two control values so that
 * they can be put back later.
 */
#include "kkt_factorization.h"

#include <utility>

#include "hxlinalg.h"

namespace dorvqp {

// values_ takes its length from ir_, which is declared before it and so already filled.
KktFactorization::KktFactorization(std::vector<std::int64_t> jc, std::vector<std::int64_t> ir)
    : jc_(std::move(jc)), ir_(std::move(ir)), values_(ir_.size(), 0.0) {
    const auto size = static_cast<std::int64_t>(jc_.size()) - 1;
    // The solver keeps these pointers: the arrays never move.
    solver_.init(size, size, values_.data(), const_cast<std::int64_t*>(ir_.data()),
                 const_cast<std::int64_t*>(jc_.data()), static_cast<std::int64_t>(values_.size()));
    solver_.symfactor();
    // Read before any caller can change them through solver().
    usualThreshold_ = solver_.getFactor()->CNTL(1);
    usualHostRefinement_ = solver_.getFactor()->ICNTL(9);
}

void KktFactorization::restoreControls() {
    solver_.getFactor()->CNTL(1) = usualThreshold_;
    solver_.getFactor()->ICNTL(9) = usualHostRefinement_;
}

}  // namespace dorvqp
