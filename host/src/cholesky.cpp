#include "cholesky.h"

#include <cblas.h>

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

// A factor of few flops in many small supernodes is simplicial: there the
// supernodal factorisation's BLAS calls per supernode cost more than their
// arithmetic (PDS-02: 581 supernodes, 3.9e3 flops each, the run 0.29 ->
// 0.22 s). With more work per supernode (netlib's 25FV47, PILOTNOV: 2e4..4e4)
// or more flops in all (KEN-18: 1.2e8, PDS-06) the supernodal one is faster.
constexpr double kSimplicialFlops = 1e7;
constexpr double kSimplicialFlopsPerSupernode = 1e4;

// From this many columns a supernode's block goes to BLAS, whose kernels
// then outrun the plain loops (QAP15's dense blocks: loops alone 2.4x
// CHOLMOD's solve time; KEN-18's 3.7-column supernodes: loops 0.65x).
constexpr SuiteSparse_long kBlasColumns = 16;

// a'b in four running sums: one would wait on each addition before the next.
double dotProduct(const double* a, const double* b, SuiteSparse_long n) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    SuiteSparse_long i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < n; ++i) s0 += a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
}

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
        if (factor_->is_super && common_.fl < kSimplicialFlops &&
            common_.fl < kSimplicialFlopsPerSupernode * static_cast<double>(factor_->nsuper)) {
            cholmod_l_change_factor(CHOLMOD_PATTERN, false, false, true, true, factor_, &common_);
            check(common_);
        }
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

void Cholesky::solveSupernodal(double* x) {
    // L L' = P A P': y = P x, L z = y, L' y = z, x = P' y. Supernode s holds
    // columns super[s].. of L as a dense block of nsrow rows (the rows
    // Ls[pi[s]..], its own columns first), column by column from Lx[px[s]].
    const auto n = static_cast<SuiteSparse_long>(factor_->n);
    const auto* perm = static_cast<const SuiteSparse_long*>(factor_->Perm);
    const auto* super = static_cast<const SuiteSparse_long*>(factor_->super);
    const auto* pi = static_cast<const SuiteSparse_long*>(factor_->pi);
    const auto* px = static_cast<const SuiteSparse_long*>(factor_->px);
    const auto* rows = static_cast<const SuiteSparse_long*>(factor_->s);
    const auto* lx = static_cast<const double*>(factor_->x);
    const auto supernodes = static_cast<SuiteSparse_long>(factor_->nsuper);
    permuted_.resize(static_cast<std::size_t>(n));
    below_.resize(factor_->maxesize);
    double* y = permuted_.data();
    double* w = below_.data();
    for (SuiteSparse_long k = 0; k < n; ++k) y[k] = x[perm ? perm[k] : k];
    for (SuiteSparse_long s = 0; s < supernodes; ++s) {
        const SuiteSparse_long first = super[s], columns = super[s + 1] - first, height = pi[s + 1] - pi[s];
        const SuiteSparse_long* below = rows + pi[s] + columns;
        const SuiteSparse_long belowRows = height - columns;
        if (columns >= kBlasColumns) {
            const double* block = lx + px[s];
            const auto bc = static_cast<blasint>(columns), bh = static_cast<blasint>(height);
            cblas_dtrsv(CblasColMajor, CblasLower, CblasNoTrans, CblasNonUnit, bc, block, bh, y + first, 1);
            if (belowRows > 0)
                cblas_dgemv(CblasColMajor, CblasNoTrans, static_cast<blasint>(belowRows), bc, 1.0, block + columns, bh,
                            y + first, 1, 0.0, w, 1);
            for (SuiteSparse_long r = 0; r < belowRows; ++r) y[below[r]] -= w[r];
            continue;
        }
        std::fill_n(w, belowRows, 0.0);
        for (SuiteSparse_long c = 0; c < columns; ++c) {
            const double* l = lx + px[s] + c * height;
            const double yc = y[first + c] /= l[c];
            for (SuiteSparse_long r = c + 1; r < columns; ++r) y[first + r] -= l[r] * yc;
            for (SuiteSparse_long r = 0; r < belowRows; ++r) w[r] += l[columns + r] * yc;
        }
        for (SuiteSparse_long r = 0; r < belowRows; ++r) y[below[r]] -= w[r];
    }
    for (SuiteSparse_long s = supernodes - 1; s >= 0; --s) {
        const SuiteSparse_long first = super[s], columns = super[s + 1] - first, height = pi[s + 1] - pi[s];
        const SuiteSparse_long* below = rows + pi[s] + columns;
        const SuiteSparse_long belowRows = height - columns;
        for (SuiteSparse_long r = 0; r < belowRows; ++r) w[r] = y[below[r]];
        if (columns >= kBlasColumns) {
            const double* block = lx + px[s];
            const auto bc = static_cast<blasint>(columns), bh = static_cast<blasint>(height);
            if (belowRows > 0)
                cblas_dgemv(CblasColMajor, CblasTrans, static_cast<blasint>(belowRows), bc, -1.0, block + columns, bh, w,
                            1, 1.0, y + first, 1);
            cblas_dtrsv(CblasColMajor, CblasLower, CblasTrans, CblasNonUnit, bc, block, bh, y + first, 1);
            continue;
        }
        for (SuiteSparse_long c = columns - 1; c >= 0; --c) {
            const double* l = lx + px[s] + c * height;
            const double sum = dotProduct(l + c + 1, y + first + c + 1, columns - c - 1) +
                               dotProduct(l + columns, w, belowRows);
            y[first + c] = (y[first + c] - sum) / l[c];
        }
    }
    for (SuiteSparse_long k = 0; k < n; ++k) x[perm ? perm[k] : k] = y[k];
}

void Cholesky::solveInPlace(double* x, std::int64_t k) {
    if (factor_->is_super && k == 1) {
        solveSupernodal(x);
        for (SuiteSparse_long row : nullRows_) x[row] = 0.0;
        return;
    }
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
