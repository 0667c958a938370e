#include "qp_model.h"

#include <cmath>
#include <cstring>

#include "dorvutil/sparse.h"
#include "hxarray.h"

namespace dorvqp {
namespace {

struct Triplets {
    std::vector<std::int64_t> row, col;
    std::vector<double> value;
    void add(std::int64_t i, std::int64_t j, double v) {
        row.push_back(i);
        col.push_back(j);
        value.push_back(v);
    }
    // Triplets come in column-major order, as the conversion requires.
    ArrayHolder toHostArray(std::int64_t rows, std::int64_t cols) const {
        return ArrayHolder(tripletToCCS(row.data(), col.data(), value.data(), value.size(),
                                        static_cast<std::uint64_t>(cols),
                                        static_cast<std::uint64_t>(rows), true));
    }
};

ArrayHolder denseColumn(const std::vector<double>& v) {
    ArrayHolder holder(hxCreateDoubleMatrix_730(v.size(), 1, hxREAL));
    if (!v.empty()) std::memcpy(hxGetPr(holder.get()), v.data(), v.size() * sizeof(double));
    return holder;
}

std::unique_ptr<OPTMatrix<double>> ownColumn(std::int64_t rows) {
    return std::make_unique<OPTMatrix<double>>(static_cast<std::uint64_t>(rows), 1, false);
}

}  // namespace

QpModel::QpModel(const QpData& scaled) : scaled_(scaled), n_(scaled.n), q_(scaled.q) {
    classifyRows(scaled_);
    buildConstraint(scaled_);
    xCol_ = ownColumn(n_);
    yCol_ = ownColumn(mEq());
    zCol_ = ownColumn(mG());
    nCol_ = ownColumn(n_);
}

QpModel::~QpModel() = default;

namespace {

// Bounds that one-entry rows put on a variable, and the rows.
struct VariableBounds {
    std::vector<double> lower, upper;
    std::vector<std::int64_t> lowerRow, upperRow;
};

VariableBounds singletonBounds(const QpData& p, const std::vector<std::int64_t>& entries,
                               const std::vector<std::int64_t>& lastColumn, const std::vector<double>& lastValue) {
    VariableBounds b{std::vector<double>(p.n, -HUGE_VAL), std::vector<double>(p.n, HUGE_VAL),
                     std::vector<std::int64_t>(p.n, -1), std::vector<std::int64_t>(p.n, -1)};
    for (std::int64_t i = 0; i < p.m; ++i) {
        if (entries[i] != 1 || lastValue[i] == 0.0) continue;
        const std::int64_t j = lastColumn[i];
        const double a = lastValue[i];
        double lo = a > 0.0 ? p.l[i] / a : p.u[i] / a, up = a > 0.0 ? p.u[i] / a : p.l[i] / a;
        if (!isFiniteBound(a > 0.0 ? p.l[i] : p.u[i])) lo = -HUGE_VAL;
        if (!isFiniteBound(a > 0.0 ? p.u[i] : p.l[i])) up = HUGE_VAL;
        if (lo > b.lower[j]) b.lower[j] = lo, b.lowerRow[j] = i;
        if (up < b.upper[j]) b.upper[j] = up, b.upperRow[j] = i;
    }
    return b;
}

// Forcing rows: a side of the row equals the least (or greatest) activity the
// variables' bounds allow, so every variable of the row sits at one bound.
// Such a row leaves no interior: its slack and those of the bounds are driven
// to zero together, and the multipliers grow without limit along the
// direction that trades the row's multiplier against the bounds'. Instead the
// bounds that the row forces become equalities and the row is dropped (it
// holds at the fixed values; a multiplier of it that makes those of the
// bounds nonnegative always exists, so the dual residual is unchanged).
// Returns per row the one-entry rows it forces; empty for other rows.
std::vector<std::vector<std::int64_t>> forcingRows(const QpData& p, const std::vector<std::int64_t>& entries,
                                                   const VariableBounds& b) {
    std::vector<double> least(p.m, 0.0), most(p.m, 0.0);
    for (std::size_t k = 0; k < p.A.value.size(); ++k) {
        const auto i = p.A.row[k], j = p.A.col[k];
        const double a = p.A.value[k];
        least[i] += a > 0.0 ? a * b.lower[j] : a * b.upper[j];
        most[i] += a > 0.0 ? a * b.upper[j] : a * b.lower[j];
    }
    std::vector<std::vector<std::int64_t>> forced(p.m);
    std::vector<char> atLower(p.m, 0), atUpper(p.m, 0);
    auto meets = [](double activity, double side) {
        return std::isfinite(activity) && std::fabs(activity - side) <= 1e-12 * (1.0 + std::fabs(side));
    };
    for (std::int64_t i = 0; i < p.m; ++i) {
        if (entries[i] < 2) continue;
        atLower[i] = isFiniteBound(p.u[i]) && meets(least[i], p.u[i]);
        atUpper[i] = !atLower[i] && isFiniteBound(p.l[i]) && meets(most[i], p.l[i]);
    }
    for (std::size_t k = 0; k < p.A.value.size(); ++k) {
        const auto i = p.A.row[k], j = p.A.col[k];
        if (!atLower[i] && !atUpper[i]) continue;
        const bool lower = (p.A.value[k] > 0.0) == (atLower[i] != 0);
        forced[i].push_back(lower ? b.lowerRow[j] : b.upperRow[j]);
    }
    return forced;
}

}  // namespace

void QpModel::classifyRows(const QpData& p) {
    std::vector<std::int64_t> entries(p.m, 0), lastColumn(p.m, -1);
    std::vector<double> lastValue(p.m, 0.0);
    for (std::size_t k = 0; k < p.A.value.size(); ++k) {
        ++entries[p.A.row[k]];
        lastColumn[p.A.row[k]] = p.A.col[k];
        lastValue[p.A.row[k]] = p.A.value[k];
    }
    // One-entry rows that a forcing row turns into equalities, at the side
    // (+1 upper, -1 lower) the row forces; a variable forced to both of its
    // bounds stays as it is.
    const VariableBounds bounds = singletonBounds(p, entries, lastColumn, lastValue);
    const std::vector<std::vector<std::int64_t>> forced = forcingRows(p, entries, bounds);
    std::vector<int> forcedSide(p.m, 0);
    std::vector<char> conflict(p.n, 0), dropped(p.m, 0);
    for (std::int64_t i = 0; i < p.m; ++i)
        for (std::int64_t row : forced[i]) {
            const std::int64_t j = lastColumn[row];
            const int side = row == bounds.lowerRow[j] ? (lastValue[row] > 0.0 ? -1 : 1)
                                                       : (lastValue[row] > 0.0 ? 1 : -1);
            if (p.l[row] == p.u[row]) continue;  // fixed already
            if (forcedSide[row] != 0 && forcedSide[row] != side) conflict[j] = 1;
            forcedSide[row] = side;
        }
    for (std::int64_t i = 0; i < p.m; ++i) {
        if (forced[i].empty()) continue;
        bool clean = true;
        for (std::int64_t row : forced[i]) clean = clean && !conflict[lastColumn[row]];
        dropped[i] = clean;
    }
    for (std::int64_t row = 0; row < p.m; ++row)
        if (forcedSide[row] != 0 && conflict[lastColumn[row]]) forcedSide[row] = 0;
    // A variable that a one-entry equality fixes keeps no bounds of its own
    // when the fixed value meets them: with the bound active at the fixed
    // value, the two multipliers are not unique and the Newton steps stop
    // reducing the dual residual on that variable.
    std::vector<double> fixedValue(p.n, 0.0);
    std::vector<char> fixed(p.n, 0);
    for (std::int64_t i = 0; i < p.m; ++i) {
        if (entries[i] != 1) continue;
        const double side = forcedSide[i] > 0 ? p.u[i] : forcedSide[i] < 0 ? p.l[i] : p.u[i];
        if ((p.l[i] == p.u[i] && isFiniteBound(p.u[i])) || forcedSide[i] != 0) {
            fixed[lastColumn[i]] = 1;
            fixedValue[lastColumn[i]] = side / lastValue[i];
        }
    }
    auto implied = [&](std::int64_t i) {
        if (entries[i] != 1 || !fixed[lastColumn[i]]) return false;
        const double v = lastValue[i] * fixedValue[lastColumn[i]];
        const double slack = 1e-12 * (1.0 + std::fabs(v));
        return !(isFiniteBound(p.l[i]) && v < p.l[i] - slack) && !(isFiniteBound(p.u[i]) && v > p.u[i] + slack);
    };
    rows_.assign(p.m, RowInfo{});
    for (std::int64_t i = 0; i < p.m; ++i) {
        RowInfo& info = rows_[i];
        const bool hasLower = isFiniteBound(p.l[i]), hasUpper = isFiniteBound(p.u[i]);
        if (dropped[i]) {
            info.kind = RowKind::Forcing;
            continue;
        }
        if ((hasLower && hasUpper && p.l[i] == p.u[i]) || forcedSide[i] != 0) {
            info.kind = RowKind::Equality;
            info.eqIndex = static_cast<std::int64_t>(beq_.size());
            info.kktIndex = mKkt_++;
            beq_.push_back(forcedSide[i] < 0 ? p.l[i] : p.u[i]);
            continue;
        }
        if (!hasLower && !hasUpper) continue;
        if (implied(i)) {
            info.kind = RowKind::Implied;
            info.column = lastColumn[i];
            info.coefficient = lastValue[i];
            continue;
        }
        info.kind = entries[i] == 0 ? RowKind::Empty
                    : entries[i] == 1 ? RowKind::Singleton
                                      : RowKind::General;
        if (info.kind == RowKind::General) info.kktIndex = mKkt_++;
        info.column = lastColumn[i];
        info.coefficient = lastValue[i];
        info.gFirst = static_cast<std::int64_t>(h_.size());
        if (hasUpper) {
            gRow_.push_back(i);
            gSign_.push_back(1.0);
            h_.push_back(p.u[i]);
        }
        if (hasLower) {
            gRow_.push_back(i);
            gSign_.push_back(-1.0);
            h_.push_back(-p.l[i]);
        }
        info.gCount = static_cast<int>(h_.size() - info.gFirst);
    }
}

void QpModel::buildConstraint(const QpData& p) {
    Triplets eq, g, lower;
    for (std::size_t k = 0; k < p.A.value.size(); ++k) {
        const RowInfo& info = rows_[p.A.row[k]];
        const std::int64_t j = p.A.col[k];
        const double v = p.A.value[k];
        if (info.kind == RowKind::Equality) eq.add(info.eqIndex, j, v);
        else if (info.kind != RowKind::Free)
            for (int s = 0; s < info.gCount; ++s)
                g.add(info.gFirst + s, j, gSign_[info.gFirst + s] * v);
    }
    for (std::size_t k = 0; k < p.P.value.size(); ++k) lower.add(p.P.row[k], p.P.col[k], p.P.value[k]);
    aeq_ = eq.toHostArray(mEq(), n_);
    beqArray_ = denseColumn(beq_);
    g_ = g.toHostArray(mG(), n_);
    hArray_ = denseColumn(h_);
    pLower_ = lower.toHostArray(n_, n_);

    OPTsizes::setnVar(static_cast<std::uint64_t>(n_));
    constraint_ = std::make_unique<LinearConstraint>(g_.get(), hArray_.get(), aeq_.get(),
                                                     beqArray_.get(), nullptr, nullptr);
    p_ = std::make_unique<OPTMatrix<double>>(pLower_.get());
}

const OPTMatrix<double>& QpModel::column(OPTMatrix<double>& target, const std::vector<double>& v) {
    if (!v.empty()) std::memcpy(target.getRealValues(), v.data(), v.size() * sizeof(double));
    return target;
}

void QpModel::multiplyP(const std::vector<double>& x, std::vector<double>& y) {
    const OPTMatrix<double>& xc = column(*xCol_, x);
    // P x = L x + L' x - diag(P) x, with L the stored lower triangle.
    nCol_->sparseTimesVector(*p_, xc, false);
    y.assign(nCol_->getRealValues(), nCol_->getRealValues() + n_);
    nCol_->sparseTimesVector(*p_, xc, true);
    const double* lt = nCol_->getRealValues();
    for (std::int64_t j = 0; j < n_; ++j) y[j] += lt[j];
    for (std::size_t k = 0; k < scaled_.P.value.size(); ++k)
        if (scaled_.P.row[k] == scaled_.P.col[k]) y[scaled_.P.col[k]] -= scaled_.P.value[k] * x[scaled_.P.col[k]];
}

void QpModel::transposeProducts(const std::vector<double>& y, const std::vector<double>& z,
                                std::vector<double>& out) {
    out.assign(n_, 0.0);
    if (mEq() > 0) {
        nCol_->sparseTimesVector(constraint_->getAeq(), column(*yCol_, y), true);
        for (std::int64_t j = 0; j < n_; ++j) out[j] += nCol_->getRealValues()[j];
    }
    if (mG() > 0) {
        nCol_->sparseTimesVector(constraint_->getA(), column(*zCol_, z), true);
        for (std::int64_t j = 0; j < n_; ++j) out[j] += nCol_->getRealValues()[j];
    }
}

void QpModel::residuals(const std::vector<double>& x, std::vector<double>& eqResidual,
                        std::vector<double>& gResidual) {
    OPTMatrix<double> stacked = constraint_->constrViolation(column(*xCol_, x));
    const double* v = stacked.getRealValues();
    eqResidual.assign(v, v + mEq());
    gResidual.assign(v + mEq(), v + mEq() + mG());
}

void QpModel::forcingActivities(const std::vector<double>& x, std::vector<double>& activity) const {
    activity.assign(rows_.size(), 0.0);
    for (std::size_t k = 0; k < scaled_.A.value.size(); ++k)
        if (rows_[scaled_.A.row[k]].kind == RowKind::Forcing)
            activity[scaled_.A.row[k]] += scaled_.A.value[k] * x[scaled_.A.col[k]];
}

void QpModel::multiplyG(const std::vector<double>& x, std::vector<double>& out) {
    OPTMatrix<double> gx = constraint_->Ax(column(*xCol_, x));
    out.assign(gx.getRealValues(), gx.getRealValues() + mG());
}

}  // namespace dorvqp
