// A dorvqp::Problem as an Ipopt TNLP: the exact Hessian P, the rows of A with
// two or more entries as linear constraints, and the one-entry rows together
// with lb, ub as variable bounds (Ipopt keeps bounds strictly interior, which
// it cannot do for a bound written as a constraint row).
#pragma once

#include <cstdint>
#include <vector>

#include <IpTNLP.hpp>

#include "dorvqp/problem.h"
#include "dorvqp/result.h"

namespace peers {

class QpTnlp : public Ipopt::TNLP {
public:
    explicit QpTnlp(const dorvqp::Problem& problem);

    // After the solve: x, and y (m), z (n) in dorvqp's convention
    // P x + q + Aᵀy + z = 0, each bound's multiplier given back to the row or
    // the lb/ub pair it came from. Empty when Ipopt never reached a point.
    const dorvqp::Result& result() const { return result_; }
    Ipopt::SolverReturn ipoptStatus() const { return status_; }

    bool get_nlp_info(Ipopt::Index& n, Ipopt::Index& m, Ipopt::Index& nnzJacobian, Ipopt::Index& nnzHessian,
                      IndexStyleEnum& style) override;
    bool get_bounds_info(Ipopt::Index n, Ipopt::Number* xl, Ipopt::Number* xu, Ipopt::Index m, Ipopt::Number* gl,
                         Ipopt::Number* gu) override;
    bool get_starting_point(Ipopt::Index n, bool initX, Ipopt::Number* x, bool initZ, Ipopt::Number* zl,
                            Ipopt::Number* zu, Ipopt::Index m, bool initLambda, Ipopt::Number* lambda) override;
    bool eval_f(Ipopt::Index n, const Ipopt::Number* x, bool newX, Ipopt::Number& f) override;
    bool eval_grad_f(Ipopt::Index n, const Ipopt::Number* x, bool newX, Ipopt::Number* g) override;
    bool eval_g(Ipopt::Index n, const Ipopt::Number* x, bool newX, Ipopt::Index m, Ipopt::Number* g) override;
    bool eval_jac_g(Ipopt::Index n, const Ipopt::Number* x, bool newX, Ipopt::Index m, Ipopt::Index nnz,
                    Ipopt::Index* row, Ipopt::Index* col, Ipopt::Number* values) override;
    bool eval_h(Ipopt::Index n, const Ipopt::Number* x, bool newX, Ipopt::Number objFactor, Ipopt::Index m,
                const Ipopt::Number* lambda, bool newLambda, Ipopt::Index nnz, Ipopt::Index* row, Ipopt::Index* col,
                Ipopt::Number* values) override;
    void finalize_solution(Ipopt::SolverReturn status, Ipopt::Index n, const Ipopt::Number* x,
                           const Ipopt::Number* zl, const Ipopt::Number* zu, Ipopt::Index m, const Ipopt::Number* g,
                           const Ipopt::Number* lambda, Ipopt::Number objective, const Ipopt::IpoptData* data,
                           Ipopt::IpoptCalculatedQuantities* quantities) override;

private:
    // Where a variable's lower or upper bound comes from: row `row` of A
    // with entry `entry` (a_row,j x_j within [l_row, u_row]), or lb/ub when
    // row < 0.
    struct BoundSource {
        std::int64_t row = -1;
        double entry = 1.0;
    };
    struct Triplets {
        std::vector<Ipopt::Index> row, col;
        std::vector<double> value;
    };

    void foldBound(std::int64_t j, double lower, double upper, BoundSource source);
    // f, ∇f, ∇²f are those of ½ xᵀP x + qᵀx, negated for a maximisation.
    double sign() const { return problem_.maximize ? -1.0 : 1.0; }

    const dorvqp::Problem& problem_;
    std::vector<double> lower_, upper_;            // n, the tightest bounds
    std::vector<BoundSource> lowerFrom_, upperFrom_;
    std::vector<std::int64_t> constraintRow_;      // constraint k is row constraintRow_[k] of A
    Triplets jacobian_, hessian_;                  // hessian_: lower triangle of P, one entry per position
    dorvqp::Result result_;
    Ipopt::SolverReturn status_ = Ipopt::UNASSIGNED;
};

}  // namespace peers
