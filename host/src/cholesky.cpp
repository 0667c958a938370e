#include "cholesky.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <cstring>
#include <new>
#include <numeric>

namespace ma57 {
namespace {

// A null pivot is fixed at this many times its row's diagonal entry.
constexpr double kFixedPivot = 1.0e20;

void check(const cholmod_common& c) {
    if (c.status == CHOLMOD_OUT_OF_MEMORY || c.status == CHOLMOD_TOO_LARGE) throw std::bad_alloc();
}

}  // namespace

Cholesky::Cholesky(const LowerTriangle& lower, bool minimumDegreeOnly) {
    cholmod_l_start(&common_);
    common_.print = 0;   // failures are reported by the factor object, not printed
    if (minimumDegreeOnly) {
        common_.nmethods = 1;
        common_.method[0].ordering = CHOLMOD_AMD;
    }
    try {
        const std::size_t n = static_cast<std::size_t>(lower.n);
        // The triangle's entries by column, then row; repeats share a slot.
        // Every column gets its diagonal (first: rows are at least the
        // column's), so that a null pivot can be fixed there.
        std::vector<std::size_t> order(lower.row.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return lower.col[a] != lower.col[b] ? lower.col[a] < lower.col[b] : lower.row[a] < lower.row[b];
        });
        slot_.assign(order.size(), 0);
        diagonalSlot_.assign(n, 0);
        std::vector<SuiteSparse_long> colStart(n + 1, 0), rows;
        rows.reserve(order.size() + n);
        std::size_t p = 0;
        for (std::size_t j = 0; j < n; ++j) {
            diagonalSlot_[j] = static_cast<SuiteSparse_long>(rows.size());
            rows.push_back(static_cast<SuiteSparse_long>(j));
            for (; p < order.size() && static_cast<std::size_t>(lower.col[order[p]] - 1) == j; ++p) {
                const auto row = static_cast<SuiteSparse_long>(lower.row[order[p]] - 1);
                if (row != rows.back()) rows.push_back(row);
                slot_[order[p]] = static_cast<SuiteSparse_long>(rows.size()) - 1;
            }
            colStart[j + 1] = static_cast<SuiteSparse_long>(rows.size());
        }
        diagonal_.assign(n, 0.0);
        isNull_.assign(n, 0);
        matrix_ = cholmod_l_allocate_sparse(n, n, std::max<std::size_t>(rows.size(), 1), true, true, -1, CHOLMOD_REAL,
                                            &common_);
        check(common_);
        std::copy(colStart.begin(), colStart.end(), static_cast<SuiteSparse_long*>(matrix_->p));
        std::copy(rows.begin(), rows.end(), static_cast<SuiteSparse_long*>(matrix_->i));
        std::fill_n(static_cast<double*>(matrix_->x), rows.size(), 0.0);
        {
            // CHOLMOD tries METIS where minimum degree fills too much.
            const std::lock_guard<std::mutex> lock(metisLock());
            factor_ = cholmod_l_analyze(matrix_, &common_);
        }
        check(common_);
        if (!factor_) throw std::bad_alloc();
        flops_ = common_.fl;
        entries_ = static_cast<std::int64_t>(common_.lnz);
    } catch (...) {
        release();
        throw;
    }
}

Cholesky::~Cholesky() { release(); }

void Cholesky::release() {
    cholmod_l_free_dense(&solution_, &common_);
    cholmod_l_free_dense(&workY_, &common_);
    cholmod_l_free_dense(&workE_, &common_);
    cholmod_l_free_factor(&factor_, &common_);
    cholmod_l_free_sparse(&matrix_, &common_);
    cholmod_l_finish(&common_);
}

const char* Cholesky::orderingLabel() const {
    switch (factor_ ? factor_->ordering : -1) {
        case CHOLMOD_NATURAL: return "natural";
        case CHOLMOD_GIVEN: return "given";
        case CHOLMOD_AMD: return "amd";
        case CHOLMOD_METIS: return "metis";
        case CHOLMOD_NESDIS: return "nesdis";
        case CHOLMOD_COLAMD: return "colamd";
        case CHOLMOD_POSTORDERED: return "natural";
        default: return "none";
    }
}

int Cholesky::supernodes() const {
    return factor_ && factor_->is_super ? static_cast<int>(factor_->nsuper) : static_cast<int>(matrix_->nrow);
}

std::vector<SuiteSparse_long> Cholesky::newNullRows(double nullShare) const {
    // pivot_j of column j (row Perm[j]): L_jj^2 of LL', D_jj of LDL'.
    std::vector<SuiteSparse_long> found;
    const auto* perm = static_cast<const SuiteSparse_long*>(factor_->Perm);
    const auto* x = static_cast<const double*>(factor_->x);
    auto check = [&](std::size_t j, double pivot) {
        const SuiteSparse_long row = perm ? perm[j] : static_cast<SuiteSparse_long>(j);
        if (!isNull_[row] && pivot <= nullShare * std::fabs(diagonal_[row])) found.push_back(row);
    };
    if (factor_->is_super) {
        const auto* super = static_cast<const SuiteSparse_long*>(factor_->super);
        const auto* pi = static_cast<const SuiteSparse_long*>(factor_->pi);
        const auto* px = static_cast<const SuiteSparse_long*>(factor_->px);
        for (std::size_t s = 0; s < factor_->nsuper; ++s) {
            const SuiteSparse_long rowsInBlock = pi[s + 1] - pi[s];
            for (SuiteSparse_long c = 0; c < super[s + 1] - super[s]; ++c) {
                const double l = x[px[s] + c * rowsInBlock + c];
                check(static_cast<std::size_t>(super[s] + c), l * l);
            }
        }
    } else {
        const auto* colp = static_cast<const SuiteSparse_long*>(factor_->p);
        for (std::size_t j = 0; j < factor_->n; ++j) {
            const double d = x[colp[j]];
            check(j, factor_->is_ll ? d * d : d);
        }
    }
    return found;
}

bool Cholesky::factor(const std::vector<double>& values, double nullShare) {
    double* x = static_cast<double*>(matrix_->x);
    std::fill_n(x, matrix_->nzmax, 0.0);
    for (std::size_t k = 0; k < values.size(); ++k) x[slot_[k]] += values[k];
    for (std::size_t j = 0; j < diagonal_.size(); ++j) diagonal_[j] = x[diagonalSlot_[j]];
    for (SuiteSparse_long row : nullRows_) isNull_[row] = 0;
    nullRows_.clear();
    while (true) {
        cholmod_l_factorize(matrix_, factor_, &common_);
        check(common_);
        if (common_.status == CHOLMOD_NOT_POSDEF || factor_->minor < factor_->n) return false;
        if (common_.status < CHOLMOD_OK) throw std::bad_alloc();
        // A simplicial factor is LDL' and stops only at a zero pivot: a
        // negative one is the matrix's indefiniteness, which this mode
        // refuses too.
        if (!factor_->is_super && !factor_->is_ll) {
            const auto* p = static_cast<const SuiteSparse_long*>(factor_->p);
            const auto* d = static_cast<const double*>(factor_->x);
            for (std::size_t j = 0; j < factor_->n; ++j)
                if (!(d[p[j]] > 0.0)) return false;
        }
        const std::vector<SuiteSparse_long> found = newNullRows(nullShare);
        if (found.empty()) return true;
        // Fixed at a huge pivot, a null row's elimination leaves the others
        // as they would be without it.
        for (SuiteSparse_long row : found) {
            isNull_[row] = 1;
            nullRows_.push_back(row);
            x[diagonalSlot_[row]] = kFixedPivot * std::max(1.0, std::fabs(diagonal_[row]));
        }
    }
}

void Cholesky::solveInPlace(double* x, std::int64_t k) {
    cholmod_dense b;
    std::memset(&b, 0, sizeof b);
    b.nrow = factor_->n;
    b.ncol = static_cast<std::size_t>(k);
    b.nzmax = b.nrow * b.ncol;
    b.d = b.nrow;
    b.x = x;
    b.xtype = CHOLMOD_REAL;
    b.dtype = CHOLMOD_DOUBLE;
    cholmod_l_solve2(CHOLMOD_A, factor_, &b, nullptr, &solution_, nullptr, &workY_, &workE_, &common_);
    check(common_);
    std::copy_n(static_cast<const double*>(solution_->x), b.nzmax, x);
    for (std::int64_t c = 0; c < k; ++c)
        for (SuiteSparse_long row : nullRows_) x[static_cast<std::size_t>(c) * b.nrow + static_cast<std::size_t>(row)] = 0.0;
}

}  // namespace ma57
