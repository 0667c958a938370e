#include "normal_equations.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "dorvhost/factorreport.h"
#include "hxlinalg.h"

namespace dorvqp {
namespace {

// A column is dense when it has more than this many times the mean entries
// per column, and at least kDenseMinimum: such columns (a few in the fitting
// and forplan-like models) would make N dense on their own.
constexpr double kDenseShare = 10.0;
constexpr std::int64_t kDenseMinimum = 40;
// Beyond these the columns kept apart would cost more than N (each is an N
// solve per factorisation and a column of m entries kept).
constexpr std::int64_t kMaxApartColumns = 500;
constexpr double kMaxApartStorage = 2e7;

// The structure's factorisation: balanced C C' shifted by kStructureShift,
// whose dependent rows then have pivots of that shift times the size of
// their dependence (up to 1e5 on KEN-07's network rows), null below
// kStructureNull; the genuine pivots of those rows are 1e-2 and more.
constexpr double kStructureShift = 1e-14;
constexpr double kStructureNull = 1e-8;
// A dependent row is left out while its diagonal is below this (the dual
// regularisation in the iterations; the multipliers' systems give it 1).
constexpr double kLeftOutDiagonal = 1e-6;

// Forming N (or C C' for the structure) is one pass over the pairs of
// entries of each column: beyond this many pairs per entry of the KKT
// matrix (LPs have 3 to 20) the normal equations are not the cheaper system.
constexpr double kMaxPairsPerEntry = 100.0;
constexpr double kMinPairBudget = 1e6;

// The factor object's positive-definite mode; its own refinement off (the
// caller refines against the unshifted KKT system).
constexpr std::int64_t kPositiveDefinite = 2;

void useCholesky(EqnSolverSparseLDL& solver, double nullShare) {
    solver.getFactor()->ICNTL(7) = kPositiveDefinite;
    solver.getFactor()->ICNTL(9) = 0;
    solver.getFactor()->CNTL(2) = nullShare;
}

// values becomes B (values) B + shift I with B balancing it to a unit
// diagonal; scale receives B.
void balance(const ColumnProduct& product, std::vector<double>& values, std::vector<double>& scale, double shift,
             std::int64_t m) {
    for (std::int64_t r = 0; r < m; ++r) {
        const double d = values[product.diagonalSlot(r)];
        scale[r] = d > 0.0 ? 1.0 / std::sqrt(d) : 1.0;
    }
    const std::vector<std::int64_t>& start = product.colStart();
    const std::vector<std::int64_t>& row = product.rowIndex();
    for (std::int64_t r = 0; r < m; ++r)
        for (std::int64_t k = start[r]; k < start[r + 1]; ++k) values[k] *= scale[r] * scale[row[k]];
    for (std::int64_t r = 0; r < m; ++r) values[product.diagonalSlot(r)] += shift;
}

}  // namespace

NormalEquations::NormalEquations(std::int64_t n, std::int64_t m, const std::vector<std::int64_t>& jc,
                                 const std::vector<std::int64_t>& ir, const std::vector<double>& pr,
                                 const std::vector<char>& free)
    : n_(n), m_(m) {
    classifyColumns(jc, ir, free);
    buildColumns(jc, ir, pr);
    const double budget = kMaxPairsPerEntry * static_cast<double>(jc.back()) + kMinPairBudget;
    std::vector<char> inN(n_), unfixed(n_);
    for (std::int64_t j = 0; j < n_; ++j) inN[j] = !isApart_[j], unfixed[j] = pairRow_[j] < 0;
    if (columnPairs(inN) > budget) {
        fits_ = false;
        return;
    }
    isDependent_.assign(m_, 0);
    isLeftOut_ = isPairRow_;
    // The structure's product includes the columns set apart: without a
    // budget for them, the shift alone handles dependent rows.
    structureFits_ = columnPairs(unfixed) <= budget;
    structureIsN_ = unfixed == inN;
    product_ = std::make_unique<ColumnProduct>(m_, colStart_, colRow_, inN);
    values_.assign(static_cast<std::size_t>(product_->entries()), 0.0);
    balance_.assign(m_, 1.0);
    h_.assign(n_, 1.0);
    dc_.assign(m_, 0.0);
    theta_.assign(n_, 0.0);
    diagonal_.assign(m_, 0.0);
    r_.resize(m_);
    t_.resize(m_);
    b_.resize(n_);
    beta_.resize(n_);
    useCholesky(cholesky_, 0.0);
    cholesky_.init(m_, m_, values_.data(), product_->rowIndex().data(), product_->colStart().data(),
                   product_->entries());
    cholesky_.symfactor();
    rhs_ = std::make_unique<OPTMatrix<double>>(static_cast<std::uint64_t>(m_), 1, false);
    solution_ = std::make_unique<OPTMatrix<double>>(static_cast<std::uint64_t>(m_), 1, false);
    if (!apart_.empty()) {
        const auto k = static_cast<std::uint64_t>(apart_.size());
        apartRhs_ = std::make_unique<OPTMatrix<double>>(static_cast<std::uint64_t>(m_), k, false);
        apartSolution_ = std::make_unique<OPTMatrix<double>>(static_cast<std::uint64_t>(m_), k, false);
        // (S's factor sizes itself at its first compute(): an LLT assigned
        // from one built by size copies its unset status.)
        schur_.resize(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(k));
        schurRhs_.resize(static_cast<Eigen::Index>(k));
    }
}

void NormalEquations::classifyColumns(const std::vector<std::int64_t>& jc, const std::vector<std::int64_t>& ir,
                                      const std::vector<char>& free) {
    std::vector<std::int64_t> rowCount(m_, 0), count(n_, 0);
    std::int64_t total = 0;
    for (std::int64_t j = 0; j < n_; ++j)
        for (std::int64_t k = jc[j]; k < jc[j + 1]; ++k)
            if (ir[k] >= n_) ++rowCount[ir[k] - n_], ++count[j], ++total;
    // A one-entry constraint row fixes its column (at most one row a column).
    pairRow_.assign(n_, -1);
    pairValue_.assign(n_, 0.0);
    isPairRow_.assign(m_, 0);
    for (std::int64_t j = 0; j < n_; ++j)
        for (std::int64_t k = jc[j]; k < jc[j + 1] && pairRow_[j] < 0; ++k)
            if (ir[k] >= n_ && rowCount[ir[k] - n_] == 1) pairRow_[j] = ir[k] - n_, isPairRow_[ir[k] - n_] = 1;
    isApart_.assign(n_, 0);
    if (n_ == 0) return;
    const double threshold = std::max(static_cast<double>(kDenseMinimum), kDenseShare * static_cast<double>(total) / n_);
    for (std::int64_t j = 0; j < n_; ++j)
        if (pairRow_[j] < 0 && count[j] > 0 && (free[j] || count[j] > threshold)) apart_.push_back(j);
    if (static_cast<std::int64_t>(apart_.size()) > kMaxApartColumns ||
        static_cast<double>(apart_.size()) * static_cast<double>(m_) > kMaxApartStorage)
        apart_.clear();
    for (std::int64_t j : apart_) isApart_[j] = 1;
}

void NormalEquations::buildColumns(const std::vector<std::int64_t>& jc, const std::vector<std::int64_t>& ir,
                                   const std::vector<double>& pr) {
    colStart_.assign(n_ + 1, 0);
    std::vector<std::pair<std::int64_t, double>> column;
    for (std::int64_t j = 0; j < n_; ++j) {
        column.clear();
        for (std::int64_t k = jc[j]; k < jc[j + 1]; ++k) {
            if (ir[k] < n_) continue;
            if (ir[k] - n_ == pairRow_[j]) pairValue_[j] = pr[k];
            else column.emplace_back(ir[k] - n_, pr[k]);
        }
        std::sort(column.begin(), column.end());
        for (const auto& [row, value] : column) {
            colRow_.push_back(row);
            colValue_.push_back(value);
        }
        colStart_[j + 1] = static_cast<std::int64_t>(colRow_.size());
    }
}

double NormalEquations::columnPairs(const std::vector<char>& columns) const {
    double pairs = 0.0;
    for (std::int64_t j = 0; j < n_; ++j) {
        const auto c = static_cast<double>(colStart_[j + 1] - colStart_[j]);
        if (columns[j]) pairs += c * (c + 1.0) / 2.0;
    }
    return pairs;
}

void NormalEquations::findDependentRows(const std::vector<char>& equality) {
    if (!fits_ || !structureFits_) return;
    // The fixed columns are eliminated with their rows, which then leave
    // the others as they would be without them.
    std::vector<char> unfixed(n_);
    std::vector<double> ones(n_, 1.0), diagonal(m_);
    for (std::int64_t j = 0; j < n_; ++j) unfixed[j] = pairRow_[j] < 0;
    for (std::int64_t r = 0; r < m_; ++r) diagonal[r] = equality[r] && !isPairRow_[r] ? 0.0 : 1.0;
    // Without fixed columns or columns apart the structure has N's pattern,
    // whose analysis then serves it: its values go where N's will.
    std::optional<ColumnProduct> ownStructure;
    if (!structureIsN_) ownStructure.emplace(m_, colStart_, colRow_, unfixed);
    ColumnProduct& structure = structureIsN_ ? *product_ : *ownStructure;
    std::vector<double> ownValues;
    std::vector<double>& values = structureIsN_ ? values_ : ownValues;
    values.resize(static_cast<std::size_t>(structure.entries()));
    std::vector<double> scale(m_);
    structure.form(colValue_, ones.data(), diagonal.data(), values);
    balance(structure, values, scale, kStructureShift, m_);
    EqnSolverSparseLDL ownProbe;
    EqnSolverSparseLDL& probe = structureIsN_ ? cholesky_ : ownProbe;
    useCholesky(probe, kStructureNull);
    if (!structureIsN_) {
        probe.init(m_, m_, values.data(), structure.rowIndex().data(), structure.colStart().data(),
                   structure.entries());
        probe.symfactor();
    }
    probe.factor();
    const bool factored = probe.factorSuccessful();
    const std::vector<std::int64_t> nullRows =
        factored ? dorvhost::nullPivotRows(*probe.getFactor()) : std::vector<std::int64_t>{};
    if (structureIsN_) useCholesky(cholesky_, 0.0);
    if (!factored) return;   // left to the shift
    for (std::int64_t r : nullRows)
        if (!isPairRow_[r] && !isDependent_[r]) isDependent_[r] = 1, ++dependentRows_;
}

double NormalEquations::forecastCost(double solves) const {
    const MA57_RealLDLFactor& f = *cholesky_.getFactor();
    const double factorEntries = static_cast<double>(f.INFO(9));
    const double k = static_cast<double>(apart_.size());
    const double m = static_cast<double>(m_), cEntries = static_cast<double>(colRow_.size());
    const double solve = 4.0 * factorEntries + 4.0 * cEntries + 2.0 * k * m;
    const double apartFactor = k * 4.0 * factorEntries + 2.0 * k * cEntries + k * k * k / 3.0;
    return f.RINFO(2) + 2.0 * static_cast<double>(product_->pairs()) + apartFactor + solves * solve;
}

double NormalEquations::flops() const {
    double flops = 0.0;
    cholesky_.getFlops(flops);
    return flops;
}

std::int64_t NormalEquations::factorEntries() const {
    std::int64_t entries = 0;
    cholesky_.getNnzL(entries);
    return entries;
}

bool NormalEquations::factor(const double* h, const double* dc, double shift) {
    std::copy(h, h + n_, h_.begin());
    std::copy(dc, dc + m_, dc_.begin());
    for (std::int64_t j = 0; j < n_; ++j) {
        const std::int64_t e = pairRow_[j];
        const double a = pairValue_[j];
        theta_[j] = isApart_[j] ? 0.0 : e < 0 ? 1.0 / h[j] : dc[e] / (a * a + h[j] * dc[e]);
    }
    // A row left out is decoupled: its diagonal alone, 1.
    bool anyLeftOut = false;
    for (std::int64_t r = 0; r < m_; ++r) {
        isLeftOut_[r] = isPairRow_[r] || (isDependent_[r] && dc[r] <= kLeftOutDiagonal);
        anyLeftOut = anyLeftOut || isLeftOut_[r];
        diagonal_[r] = isLeftOut_[r] ? 1.0 : dc[r];
    }
    product_->form(colValue_, theta_.data(), diagonal_.data(), values_);
    if (anyLeftOut) {
        const std::vector<std::int64_t>& start = product_->colStart();
        const std::vector<std::int64_t>& row = product_->rowIndex();
        for (std::int64_t r = 0; r < m_; ++r)
            for (std::int64_t k = start[r]; k < start[r + 1]; ++k)
                if (isLeftOut_[r] || isLeftOut_[row[k]]) values_[k] = k == product_->diagonalSlot(r) ? 1.0 : 0.0;
    }
    balance(*product_, values_, balance_, shift, m_);
    cholesky_.factor();
    if (!cholesky_.factorSuccessful()) return false;
    if (apart_.empty()) return true;
    // V = N^-1 C_D (without the rows left out), then S = H_D + C_D' V.
    const auto k = static_cast<std::int64_t>(apart_.size());
    double* v = apartRhs_->getRealValues();
    std::fill(v, v + k * m_, 0.0);
    for (std::int64_t c = 0; c < k; ++c)
        for (std::int64_t p = colStart_[apart_[c]]; p < colStart_[apart_[c] + 1]; ++p)
            if (!isLeftOut_[colRow_[p]]) v[c * m_ + colRow_[p]] = colValue_[p];
    solveN(*apartRhs_, *apartSolution_, k);
    const double* V = apartSolution_->getRealValues();
    for (std::int64_t a = 0; a < k; ++a) {
        for (std::int64_t b = 0; b < k; ++b) {
            double sum = 0.0;
            for (std::int64_t p = colStart_[apart_[a]]; p < colStart_[apart_[a] + 1]; ++p)
                sum += colValue_[p] * V[b * m_ + colRow_[p]];
            schur_(a, b) = sum;
        }
        schur_(a, a) += h[apart_[a]];
    }
    schur_ = 0.5 * (schur_ + schur_.transpose()).eval();
    schurFactor_.compute(schur_);
    return schurFactor_.info() == Eigen::Success;
}

void NormalEquations::solveN(OPTMatrix<double>& rhs, OPTMatrix<double>& solution, std::int64_t columns) {
    double* b = rhs.getRealValues();
    for (std::int64_t c = 0; c < columns; ++c, b += m_)
        for (std::int64_t r = 0; r < m_; ++r) b[r] *= balance_[r];
    cholesky_.solve(solution, rhs, columns);
    double* x = solution.getRealValues();
    for (std::int64_t c = 0; c < columns; ++c, x += m_)
        for (std::int64_t r = 0; r < m_; ++r) x[r] *= balance_[r];
}

void NormalEquations::solve(std::vector<double>& v) {
    // Each column in N enters as x_j = beta_j - theta_j c_j'w: beta = b_j / H_j
    // for an ordinary column, from its 2x2 block for a fixed one. Then
    // -N w + C_D x_D = r with r = t - sum_j beta_j c_j over N's columns.
    std::copy(v.begin(), v.begin() + n_, b_.begin());
    std::copy(v.begin() + n_, v.end(), t_.begin());
    for (std::int64_t j = 0; j < n_; ++j) {
        if (isApart_[j]) continue;
        const std::int64_t e = pairRow_[j];
        const double a = pairValue_[j];
        beta_[j] = e < 0 ? b_[j] / h_[j] : (dc_[e] * b_[j] + a * t_[e]) / (a * a + h_[j] * dc_[e]);
    }
    for (std::int64_t r = 0; r < m_; ++r) r_[r] = t_[r];
    for (std::int64_t j = 0; j < n_; ++j)
        if (!isApart_[j])
            for (std::int64_t p = colStart_[j]; p < colStart_[j + 1]; ++p) r_[colRow_[p]] -= beta_[j] * colValue_[p];
    for (std::int64_t r = 0; r < m_; ++r)
        if (isLeftOut_[r]) r_[r] = 0.0;
    std::copy(r_.begin(), r_.end(), rhs_->getRealValues());
    solveN(*rhs_, *solution_, 1);
    std::copy(solution_->getRealValues(), solution_->getRealValues() + m_, r_.begin());
    // w = V x_D - u, u = N^-1 r, x_D = S^-1 (b_D + C_D' u).
    const auto k = static_cast<std::int64_t>(apart_.size());
    double* w = v.data() + n_;
    for (std::int64_t r = 0; r < m_; ++r) w[r] = -r_[r];
    if (k > 0) {
        for (std::int64_t c = 0; c < k; ++c) {
            double sum = b_[apart_[c]];
            for (std::int64_t p = colStart_[apart_[c]]; p < colStart_[apart_[c] + 1]; ++p)
                sum += colValue_[p] * r_[colRow_[p]];
            schurRhs_(c) = sum;
        }
        schurFactor_.solveInPlace(schurRhs_);
        const double* V = apartSolution_->getRealValues();
        for (std::int64_t c = 0; c < k; ++c)
            for (std::int64_t r = 0; r < m_; ++r) w[r] += V[c * m_ + r] * schurRhs_(c);
        for (std::int64_t c = 0; c < k; ++c) v[apart_[c]] = schurRhs_(c);
    }
    for (std::int64_t j = 0; j < n_; ++j) {
        if (isApart_[j]) continue;
        double s = 0.0;
        for (std::int64_t p = colStart_[j]; p < colStart_[j + 1]; ++p) s += colValue_[p] * w[colRow_[p]];
        v[j] = beta_[j] - theta_[j] * s;
        // The fixing row's multiplier from the block's second row.
        const std::int64_t e = pairRow_[j];
        if (e >= 0) {
            const double a = pairValue_[j];
            w[e] = (a * (b_[j] - s) - h_[j] * t_[e]) / (a * a + h_[j] * dc_[e]);
        }
    }
}

}  // namespace dorvqp
