#include "qp_tnlp.h"

#include <algorithm>
#include <cmath>

namespace peers {
namespace {

// Beyond Ipopt's nlp_lower_bound_inf / nlp_upper_bound_inf (±1e19): no bound.
constexpr double ipoptInfinity = 1e30;

double ipoptBound(double bound, double infinite) { return dorvqp::isFiniteBound(bound) ? bound : infinite; }

struct Entry {
    std::int64_t row, col;
    bool mirrored;  // given in the upper triangle of a symmetric matrix
    double value;
};

// The nonzero entries of a compressed-column matrix, each position once,
// sorted by column then row. Repeats of a position are summed; for a
// symmetric matrix every entry moves to the lower triangle, and a position
// given in both triangles (the same value, as validate() requires) counts once.
std::vector<Entry> entriesOf(const dorvqp::SparseMatrix& matrix, bool symmetric) {
    std::vector<Entry> all;
    all.reserve(matrix.values.size());
    for (std::int64_t j = 0; j < matrix.cols; ++j)
        for (std::int64_t k = matrix.colStart[j]; k < matrix.colStart[j + 1]; ++k) {
            const std::int64_t i = matrix.rowIndex[k];
            const bool mirrored = symmetric && i < j;
            all.push_back({mirrored ? j : i, mirrored ? i : j, mirrored, matrix.values[k]});
        }
    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
        return a.col != b.col ? a.col < b.col : a.row != b.row ? a.row < b.row : a.mirrored < b.mirrored;
    });
    std::vector<Entry> out;
    for (const Entry& e : all) {
        if (!out.empty() && out.back().row == e.row && out.back().col == e.col) {
            if (out.back().mirrored == e.mirrored) out.back().value += e.value;
            continue;
        }
        out.push_back(e);
    }
    out.erase(std::remove_if(out.begin(), out.end(), [](const Entry& e) { return e.value == 0.0; }), out.end());
    return out;
}

}  // namespace

QpTnlp::QpTnlp(const dorvqp::Problem& problem)
    : problem_(problem),
      lower_(problem.n, -HUGE_VAL),
      upper_(problem.n, HUGE_VAL),
      lowerFrom_(problem.n),
      upperFrom_(problem.n) {
    // lb, ub first: where a row repeats the same bound, lb/ub keep it.
    if (!problem.lb.empty())
        for (std::int64_t j = 0; j < problem.n; ++j) foldBound(j, problem.lb[j], problem.ub[j], {});
    const std::vector<Entry> a = entriesOf(problem.A, false);
    std::vector<int> rowEntries(problem.m, 0);
    for (const Entry& e : a) ++rowEntries[e.row];
    std::vector<Ipopt::Index> constraintOf(problem.m, -1);
    for (std::int64_t i = 0; i < problem.m; ++i)
        if (rowEntries[i] != 1) {
            constraintOf[i] = static_cast<Ipopt::Index>(constraintRow_.size());
            constraintRow_.push_back(i);
        }
    for (const Entry& e : a) {
        if (constraintOf[e.row] >= 0) {
            jacobian_.row.push_back(constraintOf[e.row]);
            jacobian_.col.push_back(static_cast<Ipopt::Index>(e.col));
            jacobian_.value.push_back(e.value);
            continue;
        }
        // l ≤ a x_j ≤ u as a bound on x_j; a negative a swaps the sides.
        const double l = problem.l[e.row], u = problem.u[e.row], v = e.value;
        const double fromL = dorvqp::isFiniteBound(l) ? l / v : (v > 0 ? -HUGE_VAL : HUGE_VAL);
        const double fromU = dorvqp::isFiniteBound(u) ? u / v : (v > 0 ? HUGE_VAL : -HUGE_VAL);
        foldBound(e.col, std::min(fromL, fromU), std::max(fromL, fromU), {e.row, v});
    }
    for (const Entry& e : entriesOf(problem.P, true)) {
        hessian_.row.push_back(static_cast<Ipopt::Index>(e.row));
        hessian_.col.push_back(static_cast<Ipopt::Index>(e.col));
        hessian_.value.push_back(e.value);
    }
}

void QpTnlp::foldBound(std::int64_t j, double lower, double upper, BoundSource source) {
    if (dorvqp::isFiniteBound(lower) && lower > lower_[j]) lower_[j] = lower, lowerFrom_[j] = source;
    if (dorvqp::isFiniteBound(upper) && upper < upper_[j]) upper_[j] = upper, upperFrom_[j] = source;
}

bool QpTnlp::get_nlp_info(Ipopt::Index& n, Ipopt::Index& m, Ipopt::Index& nnzJacobian, Ipopt::Index& nnzHessian,
                          IndexStyleEnum& style) {
    n = static_cast<Ipopt::Index>(problem_.n);
    m = static_cast<Ipopt::Index>(constraintRow_.size());
    nnzJacobian = static_cast<Ipopt::Index>(jacobian_.value.size());
    nnzHessian = static_cast<Ipopt::Index>(hessian_.value.size());
    style = C_STYLE;
    return true;
}

bool QpTnlp::get_bounds_info(Ipopt::Index n, Ipopt::Number* xl, Ipopt::Number* xu, Ipopt::Index m,
                             Ipopt::Number* gl, Ipopt::Number* gu) {
    for (Ipopt::Index j = 0; j < n; ++j) {
        xl[j] = ipoptBound(lower_[j], -ipoptInfinity);
        xu[j] = ipoptBound(upper_[j], ipoptInfinity);
    }
    for (Ipopt::Index k = 0; k < m; ++k) {
        gl[k] = ipoptBound(problem_.l[constraintRow_[k]], -ipoptInfinity);
        gu[k] = ipoptBound(problem_.u[constraintRow_[k]], ipoptInfinity);
    }
    return true;
}

bool QpTnlp::get_starting_point(Ipopt::Index n, bool, Ipopt::Number* x, bool, Ipopt::Number*, Ipopt::Number*,
                                Ipopt::Index, bool, Ipopt::Number*) {
    // Ipopt pushes the start inside the bounds itself.
    std::fill(x, x + n, 0.0);
    return true;
}

bool QpTnlp::eval_f(Ipopt::Index n, const Ipopt::Number* x, bool, Ipopt::Number& f) {
    double sum = 0.0;
    for (std::size_t k = 0; k < hessian_.value.size(); ++k) {
        const Ipopt::Index i = hessian_.row[k], j = hessian_.col[k];
        sum += (i == j ? 0.5 : 1.0) * hessian_.value[k] * x[i] * x[j];
    }
    for (Ipopt::Index j = 0; j < n; ++j) sum += problem_.q[j] * x[j];
    f = sign() * sum;
    return true;
}

bool QpTnlp::eval_grad_f(Ipopt::Index n, const Ipopt::Number* x, bool, Ipopt::Number* g) {
    for (Ipopt::Index j = 0; j < n; ++j) g[j] = problem_.q[j];
    for (std::size_t k = 0; k < hessian_.value.size(); ++k) {
        const Ipopt::Index i = hessian_.row[k], j = hessian_.col[k];
        g[i] += hessian_.value[k] * x[j];
        if (i != j) g[j] += hessian_.value[k] * x[i];
    }
    for (Ipopt::Index j = 0; j < n; ++j) g[j] *= sign();
    return true;
}

bool QpTnlp::eval_g(Ipopt::Index, const Ipopt::Number* x, bool, Ipopt::Index m, Ipopt::Number* g) {
    std::fill(g, g + m, 0.0);
    for (std::size_t k = 0; k < jacobian_.value.size(); ++k) g[jacobian_.row[k]] += jacobian_.value[k] * x[jacobian_.col[k]];
    return true;
}

bool QpTnlp::eval_jac_g(Ipopt::Index, const Ipopt::Number*, bool, Ipopt::Index, Ipopt::Index, Ipopt::Index* row,
                        Ipopt::Index* col, Ipopt::Number* values) {
    if (values) {
        std::copy(jacobian_.value.begin(), jacobian_.value.end(), values);
    } else {
        std::copy(jacobian_.row.begin(), jacobian_.row.end(), row);
        std::copy(jacobian_.col.begin(), jacobian_.col.end(), col);
    }
    return true;
}

bool QpTnlp::eval_h(Ipopt::Index, const Ipopt::Number*, bool, Ipopt::Number objFactor, Ipopt::Index,
                    const Ipopt::Number*, bool, Ipopt::Index, Ipopt::Index* row, Ipopt::Index* col,
                    Ipopt::Number* values) {
    // The constraints are linear: only the objective has curvature.
    if (values) {
        for (std::size_t k = 0; k < hessian_.value.size(); ++k) values[k] = objFactor * sign() * hessian_.value[k];
    } else {
        std::copy(hessian_.row.begin(), hessian_.row.end(), row);
        std::copy(hessian_.col.begin(), hessian_.col.end(), col);
    }
    return true;
}

void QpTnlp::finalize_solution(Ipopt::SolverReturn status, Ipopt::Index n, const Ipopt::Number* x,
                               const Ipopt::Number* zl, const Ipopt::Number* zu, Ipopt::Index m,
                               const Ipopt::Number*, const Ipopt::Number* lambda, Ipopt::Number,
                               const Ipopt::IpoptData*, Ipopt::IpoptCalculatedQuantities*) {
    status_ = status;
    if (!x) return;
    result_.x.assign(x, x + n);
    result_.y.assign(problem_.m, 0.0);
    result_.z.assign(problem_.n, 0.0);
    for (Ipopt::Index k = 0; k < m; ++k) result_.y[constraintRow_[k]] = lambda[k];
    // Ipopt: ∇f + Jᵀλ − z_L + z_U = 0, z_L, z_U ≥ 0. A bound folded from a
    // row with entry a gives that row the multiplier whose a-multiple is the
    // bound's: z_U / a, or −z_L / a.
    auto give = [&](const BoundSource& from, std::int64_t j, double w) {
        if (from.row < 0)
            result_.z[j] += w;
        else
            result_.y[from.row] += w / from.entry;
    };
    // Ipopt takes fixed variables out of the problem and returns no
    // multiplier for them: theirs is what stationarity leaves, −(∇f + Jᵀλ)_j.
    std::vector<double> stationarity(n);
    eval_grad_f(n, x, true, stationarity.data());
    for (std::size_t k = 0; k < jacobian_.value.size(); ++k)
        stationarity[jacobian_.col[k]] += jacobian_.value[k] * lambda[jacobian_.row[k]];
    for (Ipopt::Index j = 0; j < n; ++j) {
        if (lower_[j] == upper_[j]) {
            const double w = -stationarity[j];
            give(w > 0.0 ? upperFrom_[j] : lowerFrom_[j], j, w);
            continue;
        }
        if (zu && zu[j] != 0.0) give(upperFrom_[j], j, zu[j]);
        if (zl && zl[j] != 0.0) give(lowerFrom_[j], j, -zl[j]);
    }
}

}  // namespace peers
