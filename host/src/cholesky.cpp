#include "cholesky.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>

namespace ma57 {
namespace {

void check(const cholmod_common& c) {
    if (c.status == CHOLMOD_OUT_OF_MEMORY || c.status == CHOLMOD_TOO_LARGE) throw std::bad_alloc();
}

}  // namespace

Cholesky::Cholesky(const LowerTriangle& lower) {
    cholmod_l_start(&common_);
    common_.print = 0;   // failures are reported by the factor object, not printed
    try {
        const std::size_t n = static_cast<std::size_t>(lower.n);
        // The triangle's entries by column, then row; repeats share a slot.
        std::vector<std::size_t> order(lower.row.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return lower.col[a] != lower.col[b] ? lower.col[a] < lower.col[b] : lower.row[a] < lower.row[b];
        });
        slot_.assign(order.size(), 0);
        std::vector<SuiteSparse_long> colStart(n + 1, 0), rows;
        rows.reserve(order.size());
        for (std::size_t p = 0; p < order.size(); ++p) {
            const std::size_t k = order[p];
            const bool repeat = p > 0 && lower.col[order[p - 1]] == lower.col[k] && lower.row[order[p - 1]] == lower.row[k];
            if (!repeat) {
                rows.push_back(lower.row[k] - 1);
                ++colStart[static_cast<std::size_t>(lower.col[k])];
            }
            slot_[k] = static_cast<SuiteSparse_long>(rows.size()) - 1;
        }
        for (std::size_t j = 0; j < n; ++j) colStart[j + 1] += colStart[j];
        matrix_ = cholmod_l_allocate_sparse(n, n, std::max<std::size_t>(rows.size(), 1), true, true, -1, CHOLMOD_REAL,
                                            &common_);
        check(common_);
        std::copy(colStart.begin(), colStart.end(), static_cast<SuiteSparse_long*>(matrix_->p));
        std::copy(rows.begin(), rows.end(), static_cast<SuiteSparse_long*>(matrix_->i));
        std::fill_n(static_cast<double*>(matrix_->x), rows.size(), 0.0);
        factor_ = cholmod_l_analyze(matrix_, &common_);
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

bool Cholesky::factor(const std::vector<double>& values) {
    double* x = static_cast<double*>(matrix_->x);
    std::fill_n(x, matrix_->nzmax, 0.0);
    for (std::size_t k = 0; k < values.size(); ++k) x[slot_[k]] += values[k];
    cholmod_l_factorize(matrix_, factor_, &common_);
    check(common_);
    if (common_.status == CHOLMOD_NOT_POSDEF || factor_->minor < factor_->n) return false;
    if (common_.status < CHOLMOD_OK) throw std::bad_alloc();
    // A simplicial factor is LDL' and stops only at a zero pivot: a negative
    // one is the matrix's indefiniteness, which this mode refuses too.
    if (!factor_->is_super && !factor_->is_ll) {
        const auto* p = static_cast<const SuiteSparse_long*>(factor_->p);
        const auto* d = static_cast<const double*>(factor_->x);
        for (std::size_t j = 0; j < factor_->n; ++j)
            if (!(d[p[j]] > 0.0)) return false;
    }
    return true;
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
}

}  // namespace ma57
