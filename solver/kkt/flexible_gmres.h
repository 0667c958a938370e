// Restarted flexible GMRES with a right preconditioner: min |b - A x| over
// x0 + span{M_1 v_1, ..., M_k v_k}, where each application of the
// preconditioner may differ (a factorisation's solve is exact only to its
// rounding, which near an interior-point method's end is the whole point).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace dorvqp {

class FlexibleGmres {
public:
    // Vectors of `size` entries; `basis` directions per restart.
    FlexibleGmres(std::int64_t size, int basis);

    using Operator = std::function<void(const std::vector<double>& in, std::vector<double>& out)>;
    // Improves x for A x = b, at most `restarts` cycles, until the residual's
    // 2-norm is at most `tolerance`. Returns that norm of b - A x for the x
    // it leaves (which is never worse than the x it was given).
    double solve(const Operator& a, const Operator& preconditioner, const std::vector<double>& b,
                 std::vector<double>& x, double tolerance, int restarts);

private:
    std::int64_t size_;
    int basis_;
    std::vector<std::vector<double>> v_, z_;   // the Arnoldi basis and its preconditioned images
    std::vector<double> h_, g_, cs_, sn_, y_, r_, w_;
};

}  // namespace dorvqp
