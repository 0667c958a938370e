// The KKT system of a problem whose H (P's diagonal plus the bounds' and the
// regularisation's weights) is diagonal, solved through its normal equations:
//     [ H   C' ] [x]   [b]        N w = C H^-1 b - t,   N = C H^-1 C' + Dc,
//     [ C  -Dc ] [w] = [t]   =>   x = H^-1 (b - C' w).
// N has a row per constraint row of the KKT matrix: on LPs with many more
// columns than rows it is far smaller than the KKT matrix. It is factored by
// the factor object's Cholesky, balanced to a unit diagonal plus a small
// shift (the caller refines against the unshifted system).
//
// What would spoil N is eliminated otherwise:
// - a column fixed by a one-entry row e (a fixed variable, a forced bound):
//   with H_j only the regularisation, H^-1 = 1e10 would make every row it
//   meets depend on e. The pair (x_j, w_e) is eliminated as the 2x2 block
//   [H_j a; a -Dc_e] instead, which leaves the other rows the weight
//   Dc_e / (a^2 + H_j Dc_e) (0 for an equality) in place of 1 / H_j;
// - free columns (no bound, no P), whose 1 / H_j is as large, and columns
//   much denser than the rest, which would fill N, stay out of it: their
//   part is solved exactly through the Schur complement S = H_D + C_D' N^-1
//   C_D (one N solve per such column at each factorisation, a dense
//   Cholesky of S);
// - equality rows that depend on the others (LP collections have many:
//   one per commodity of a network) are found once, from C's structure,
//   and left out of every solve where their diagonal is ~0, as the
//   indefinite factorisation leaves out its null pivots (the multipliers'
//   own systems give them a diagonal of 1: there they stay).
#pragma once

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <cstdint>
#include <memory>
#include <vector>

#include "column_product.h"
#include "dorvutil/eqnsolvers.h"
#include "dorvutil/matrix.h"

namespace dorvqp {

class NormalEquations {
public:
    // The constraint block C is read off the KKT matrix's pattern (lower
    // triangle, n primal columns first): the entries of columns j < n in rows
    // >= n, row n + r being constraint row r. `free` marks the columns whose H
    // is only the regularisation (no bound, no P). Analyses N's pattern.
    NormalEquations(std::int64_t n, std::int64_t m, const std::vector<std::int64_t>& jc,
                    const std::vector<std::int64_t>& ir, const std::vector<double>& pr, const std::vector<char>& free);
    NormalEquations(const NormalEquations&) = delete;
    NormalEquations& operator=(const NormalEquations&) = delete;

    // False when N would have far more entries to form than the KKT matrix
    // (columns too dense to set apart, as the least-norm multipliers'
    // problem of an LP with dense rows has): nothing else is built then.
    bool fits() const { return fits_; }
    // What a factorisation and its solves are forecast to cost, in flops:
    // the Cholesky's elimination, forming N, and `solves` solves with the
    // factors (the Schur complement's share included).
    double forecastCost(double solves) const;
    // The columns kept out of N and solved through S.
    std::int64_t apartColumns() const { return static_cast<std::int64_t>(apart_.size()); }
    // Once these normal equations are the system factored: the dependent
    // equality rows, of C C' over every column but the fixed ones, the rows
    // `equality` marks (Dc 0 in the iterations) without a diagonal of their
    // own. Its null pivots are the rows to leave out.
    void findDependentRows(const std::vector<char>& equality);
    std::int64_t dependentRows() const { return dependentRows_; }
    std::int64_t rows() const { return m_; }

    // Factors for the diagonals h (n entries, positive) and dc (m entries,
    // at least 0), the balanced N shifted by `shift`; false when N or S is
    // not positive definite. A stop request of the factor object passes as
    // its IUserException.
    bool factor(const double* h, const double* dc, double shift);
    // v = [b; t] (n + m entries) becomes [x; w].
    void solve(std::vector<double>& v);
    // Of the last factorisation: the Cholesky's flops and factor entries.
    double flops() const;
    std::int64_t factorEntries() const;
    // N's lower triangle as factored last (balanced and shifted), for benchmarks.
    const ColumnProduct& pattern() const { return *product_; }
    const std::vector<double>& values() const { return values_; }

private:
    void classifyColumns(const std::vector<std::int64_t>& jc, const std::vector<std::int64_t>& ir,
                         const std::vector<char>& free);
    void buildColumns(const std::vector<std::int64_t>& jc, const std::vector<std::int64_t>& ir,
                      const std::vector<double>& pr);
    // Pairs of entries of the marked columns: what forming their product costs.
    double columnPairs(const std::vector<char>& columns) const;
    // solution = N^-1 rhs for `columns` vectors of m entries, through the
    // balanced factors (rhs is overwritten).
    void solveN(OPTMatrix<double>& rhs, OPTMatrix<double>& solution, std::int64_t columns);

    std::int64_t n_, m_;
    // Per column: its fixing row (-1 none) and that row's entry; whether it
    // is kept out of N. Per row: whether N leaves it out (a fixing row, a
    // dependent one).
    std::vector<std::int64_t> pairRow_;
    std::vector<double> pairValue_;
    std::vector<char> isApart_, isPairRow_, isDependent_, isLeftOut_;
    std::vector<std::int64_t> apart_;
    std::int64_t dependentRows_ = 0;
    bool fits_ = true;
    bool structureFits_ = false;   // C C' over the unfixed columns is within the budget
    bool structureIsN_ = false;    // ... and those are N's columns: one pattern, one analysis
    // C by columns without the fixing rows' entries, rows sorted.
    std::vector<std::int64_t> colStart_, colRow_;
    std::vector<double> colValue_;
    std::unique_ptr<ColumnProduct> product_;    // N's pattern: the columns in N
    std::vector<double> values_, balance_;
    EqnSolverSparseLDL cholesky_;
    std::unique_ptr<OPTMatrix<double>> rhs_, solution_;             // m x 1
    std::unique_ptr<OPTMatrix<double>> apartRhs_, apartSolution_;   // m x apart columns: then N^-1 C_D
    Eigen::MatrixXd schur_;
    Eigen::LLT<Eigen::MatrixXd> schurFactor_;
    Eigen::VectorXd schurRhs_;
    // Of the last factorisation: H, Dc, each column's weight in N and each
    // row's diagonal term.
    std::vector<double> h_, dc_, theta_, diagonal_;
    std::vector<double> r_, b_, t_, beta_;   // solve workspace
};

}  // namespace dorvqp
