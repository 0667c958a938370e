/*
 * Solves A x = b approximately by restarted GMRES, using Givens rotations to keep the small
 * least-squares problem triangular as it grows. Each cycle normalises the current residual, builds
 * up to basis_ directions, back-substitutes for their coefficients and tests the resulting trial
 * point against its true residual. The work vectors are members reused between calls, so one
 * object cannot run two solves at once.
 */
#include "flexible_gmres.h"

#include <cmath>

namespace dorvqp {
namespace {

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
    return sum;
}

}  // namespace

FlexibleGmres::FlexibleGmres(std::int64_t size, int basis)
    : size_(size), basis_(basis),
      v_(static_cast<std::size_t>(basis) + 1, std::vector<double>(static_cast<std::size_t>(size))),
      z_(static_cast<std::size_t>(basis), std::vector<double>(static_cast<std::size_t>(size))),
      h_(static_cast<std::size_t>((basis + 1) * basis)), g_(static_cast<std::size_t>(basis) + 1),
      cs_(static_cast<std::size_t>(basis)), sn_(static_cast<std::size_t>(basis)), y_(static_cast<std::size_t>(basis)),
      r_(static_cast<std::size_t>(size)), w_(static_cast<std::size_t>(size)) {}

double FlexibleGmres::solve(const Operator& a, const Operator& preconditioner, const std::vector<double>& b,
                            std::vector<double>& x, double tolerance, int restarts) {
    // Row-major with basis_ columns: with basis_ = 10, h(2, 3) is h_[23].
    auto h = [&](int i, int j) -> double& { return h_[static_cast<std::size_t>(i * basis_ + j)]; };
    a(x, r_);
    for (std::int64_t i = 0; i < size_; ++i) r_[i] = b[i] - r_[i];
    double residual = std::sqrt(dot(r_, r_));
    for (int cycle = 0; cycle < restarts && residual > tolerance; ++cycle) {
        for (std::int64_t i = 0; i < size_; ++i) v_[0][i] = r_[i] / residual;
        std::fill(g_.begin(), g_.end(), 0.0);
        g_[0] = residual;
        int k = 0;
        for (; k < basis_; ++k) {
            // z_[k] is kept because the update of x combines these vectors; a preconditioner that
            // varies could not be reapplied to the sum of the v_ afterwards.
            preconditioner(v_[k], z_[k]);
            a(z_[k], w_);
            // Modified Gram-Schmidt.
            for (int i = 0; i <= k; ++i) {
                h(i, k) = dot(w_, v_[i]);
                for (std::int64_t e = 0; e < size_; ++e) w_[e] -= h(i, k) * v_[i][e];
            }
            const double next = std::sqrt(dot(w_, w_));
            h(k + 1, k) = next;
            // The earlier rotations must reach the new column before its own rotation is computed.
            for (int i = 0; i < k; ++i) {
                const double t = cs_[i] * h(i, k) + sn_[i] * h(i + 1, k);
                h(i + 1, k) = -sn_[i] * h(i, k) + cs_[i] * h(i + 1, k);
                h(i, k) = t;
            }
            // With h(k, k) = 3, next = 4 and g_[k] = 10, d is 5, the rotation is (0.6, 0.8), g_[k]
            // becomes 6 and g_[k + 1] becomes -8: the estimated residual norm is 8.
            const double d = std::hypot(h(k, k), h(k + 1, k));
            cs_[k] = d > 0.0 ? h(k, k) / d : 1.0;
            sn_[k] = d > 0.0 ? h(k + 1, k) / d : 0.0;
            h(k, k) = d;
            h(k + 1, k) = 0.0;
            g_[k + 1] = -sn_[k] * g_[k];
            g_[k] = cs_[k] * g_[k];
            // A zero or NaN next cannot normalise another direction. The increment counts the
            // finished column, which break would otherwise leave out.
            if (!(next > 0.0) || std::fabs(g_[k + 1]) <= tolerance) {
                ++k;
                break;
            }
            for (std::int64_t e = 0; e < size_; ++e) v_[k + 1][e] = w_[e] / next;
        }
        // y = H^-1 g on the k columns built; x + Z y.
        for (int i = k - 1; i >= 0; --i) {
            double sum = g_[i];
            for (int j = i + 1; j < k; ++j) sum -= h(i, j) * y_[j];
            y_[i] = h(i, i) != 0.0 ? sum / h(i, i) : 0.0;
        }
        // w_ is free once the basis is built, so it holds the trial point and x stays intact until
        // accepted.
        std::vector<double>& trial = w_;
        trial = x;
        for (int j = 0; j < k; ++j)
            for (std::int64_t e = 0; e < size_; ++e) trial[e] += y_[j] * z_[j][e];
        // The true residual decides (the preconditioner's rounding makes the
        // recurrence's estimate optimistic); a cycle that does not help ends.
        a(trial, r_);
        for (std::int64_t i = 0; i < size_; ++i) r_[i] = b[i] - r_[i];
        const double next = std::sqrt(dot(r_, r_));
        // Written negated so that a NaN norm is rejected too.
        if (!(next < residual)) {
            a(x, r_);
            for (std::int64_t i = 0; i < size_; ++i) r_[i] = b[i] - r_[i];
            break;
        }
        x.swap(trial);
        residual = next;
    }
    return residual;
}

}  // namespace dorvqp
