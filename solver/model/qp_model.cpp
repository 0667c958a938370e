#include "qp_model.h"

#include <cmath>
#include <utility>

#include "dorvutil/sparse.h"
#include "hxarray.h"
#include "symmetric_product.h"

namespace dorvqp {
namespace {

// A host sparse array of the coordinates with each value scaled. A value
// that is zero or subnormal once scaled is no entry: a one-entry row of it
// would be folded into its variable's bounds as side / value, which is
// infinite or NaN, and its term in any product is below every tolerance.
template <typename Scale>
ArrayHolder scaledArray(const Coordinates& c, Scale scale) {
    std::vector<std::int64_t> rows, cols;
    std::vector<double> values;
    for (std::size_t k = 0; k < c.size(); ++k) {
        const double v = c.value[k] * scale(c.row[k], c.col[k]);
        if (!std::isnormal(v)) continue;
        rows.push_back(c.row[k]);
        cols.push_back(c.col[k]);
        values.push_back(v);
    }
    return ArrayHolder(tripletToCCS(rows.data(), cols.data(), values.data(), values.size(),
                                    static_cast<std::uint64_t>(c.cols), static_cast<std::uint64_t>(c.rows), true));
}

SparseView viewOf(const ArrayHolder& a, std::int64_t rows, std::int64_t cols) {
    return {rows, cols, hxGetJc(a.get()), hxGetIr(a.get()), hxGetPr(a.get())};
}

}  // namespace

QpModel::QpModel(const QpData& p, Scaling scaling)
    : original_(p), scaling_(std::move(scaling)), n_(p.n), q_(p.q), l_(p.l), u_(p.u), r_(p.r * scaling_.c) {
    const Scaling& s = scaling_;
    aArray_ = scaledArray(p.A, [&](std::int64_t i, std::int64_t j) { return s.E[i] * s.D[j]; });
    pArray_ = scaledArray(p.P, [&](std::int64_t i, std::int64_t j) { return s.c * s.D[i] * s.D[j]; });
    A_ = viewOf(aArray_, p.m, p.n);
    P_ = viewOf(pArray_, p.n, p.n);
    for (std::int64_t j = 0; j < n_; ++j) q_[j] *= s.c * s.D[j];
    for (std::int64_t i = 0; i < p.m; ++i) {
        if (isFiniteBound(l_[i])) l_[i] *= s.E[i];
        if (isFiniteBound(u_[i])) u_[i] *= s.E[i];
    }
    layout_ = classifyRows(A_, l_, u_);
}

void QpModel::multiplyP(const std::vector<double>& x, std::vector<double>& y) const {
    y.assign(n_, 0.0);
    addSymmetricLowerProduct(n_, P_.colStart, P_.rowIndex, [&](std::int64_t k) { return P_.values[k]; }, x.data(),
                             y.data());
}

void QpModel::multiplyA(const std::vector<double>& x, std::vector<double>& ax) const {
    ax.resize(A_.rows);
    ccsTimesVector(ax.data(), A_.values, reinterpret_cast<const std::uint64_t*>(A_.rowIndex),
                   reinterpret_cast<const std::uint64_t*>(A_.colStart), A_.rows, A_.cols, x.data());
}

void QpModel::rowMultipliers(const std::vector<double>& y, const std::vector<double>& z, std::vector<double>& w) const {
    const auto& rows = layout_.rows;
    w.assign(rows.size(), 0.0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        if (info.kind == RowKind::Equality) w[i] = y[info.eqIndex];
        for (int t = 0; t < info.gCount; ++t) w[i] += layout_.gSign[info.gFirst + t] * z[info.gFirst + t];
    }
}

void QpModel::originalVariables(const std::vector<double>& xs, std::vector<double>& x) const {
    x.resize(xs.size());
    for (std::size_t j = 0; j < x.size(); ++j) x[j] = scaling_.originalVariable(j, xs[j]);
}

double QpModel::originalMultiplier(const std::vector<double>& y, const std::vector<double>& z, std::size_t i) const {
    const RowInfo& info = layout_.rows[i];
    long double v = 0.0L;
    if (info.kind == RowKind::Equality) v = y[info.eqIndex];
    for (int t = 0; t < info.gCount; ++t)
        v += layout_.gSign[info.gFirst + t] * static_cast<long double>(z[info.gFirst + t]);
    return scaling_.originalMultiplier(i, v);
}

void QpModel::originalMultipliers(const std::vector<double>& y, const std::vector<double>& z,
                                  std::vector<double>& w) const {
    w.resize(layout_.rows.size());
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = originalMultiplier(y, z, i);
}

void QpModel::multiplyATranspose(const std::vector<double>& w, std::vector<double>& out) const {
    out.resize(n_);
    ccsTransposeTimesVector(out.data(), A_.values, reinterpret_cast<const std::uint64_t*>(A_.rowIndex),
                            reinterpret_cast<const std::uint64_t*>(A_.colStart), A_.rows, A_.cols, w.data());
}

void QpModel::transposeProducts(const std::vector<double>& y, const std::vector<double>& z,
                                std::vector<double>& out) const {
    rowMultipliers(y, z, w_);
    multiplyATranspose(w_, out);
}

void QpModel::multiplyG(const std::vector<double>& x, std::vector<double>& gx) const {
    multiplyA(x, ax_);
    gx.resize(layout_.h.size());
    for (std::size_t k = 0; k < gx.size(); ++k) gx[k] = layout_.gSign[k] * ax_[layout_.gRow[k]];
}

void QpModel::residuals(const std::vector<double>& ax, std::vector<double>& eqResidual,
                        std::vector<double>& gResidual) const {
    eqResidual.resize(layout_.beq.size());
    for (std::size_t i = 0; i < layout_.rows.size(); ++i) {
        const RowInfo& info = layout_.rows[i];
        if (info.kind == RowKind::Equality) eqResidual[info.eqIndex] = ax[i] - layout_.beq[info.eqIndex];
    }
    gResidual.resize(layout_.h.size());
    for (std::size_t k = 0; k < gResidual.size(); ++k)
        gResidual[k] = layout_.gSign[k] * ax[layout_.gRow[k]] - layout_.h[k];
}

}  // namespace dorvqp
