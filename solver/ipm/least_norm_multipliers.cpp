#include "least_norm_multipliers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dorvqp/solve.h"

namespace dorvqp {

namespace {

// The sums' rounding counts once it reaches this share of the tolerance.
constexpr double roundingShare = 0.1;
constexpr int innerIterations = 30;
// A multiplier drifted when its rounding alone reaches this share of that
// margin on a column of its row.
constexpr double driftShare = 0.01;
// The drifted rows' problem is worth solving first when it keeps at most
// this share of the whole one's multipliers.
constexpr double driftedShare = 0.5;

}  // namespace

bool multipliersNearRoundingFloor(const QpModel& model, const Iterate& it, double tolerance) {
    std::vector<double> w;
    model.rowMultipliers(it.y, it.z, w);
    const SparseView& A = model.A();
    double floor = 0.0;
    for (std::int64_t j = 0; j < A.cols; ++j) {
        double sum = 0.0;
        for (std::int64_t k = A.colStart[j]; k < A.colStart[j + 1]; ++k) sum += std::fabs(A.values[k] * w[A.rowIndex[k]]);
        floor = std::max(floor, model.scaling().originalDualResidual(j, sum));
    }
    return floor * std::numeric_limits<double>::epsilon() >= roundingShare * tolerance;
}

namespace {

// The inner QP and what its variables stand for: row memberRow[s] of A, a
// free y (equality) or the signed z of the side active[row].
struct InnerProblem {
    Problem qp;
    std::vector<std::int64_t> active, memberRow;
};

bool inS(const RowInfo& info, std::int64_t activeSide) {
    return info.kind == RowKind::Equality ||
           (activeSide >= 0 && (info.kind == RowKind::General || info.kind == RowKind::Singleton));
}

// The rows of S whose multipliers drifted (their rounding alone reaches the
// tolerance's order on a column) and the active bounds of the columns those
// rows touch, which take up the change; the other rows keep their
// multipliers. Empty when that is not much less than S: where a dense
// problem's multipliers drifted along a few rows only, their own problem is
// a small share of the whole one.
std::vector<char> driftedRows(const QpModel& model, const Iterate& it, const std::vector<std::int64_t>& active,
                              double tolerance) {
    const auto& rows = model.rows();
    const SparseView& A = model.A();
    const std::int64_t m = model.m();
    std::vector<double> w, reach(m, 0.0);
    model.rowMultipliers(it.y, it.z, w);
    for (std::int64_t j = 0; j < A.cols; ++j)
        for (std::int64_t k = A.colStart[j]; k < A.colStart[j + 1]; ++k) {
            const std::int64_t i = A.rowIndex[k];
            reach[i] = std::max(reach[i], model.scaling().originalDualResidual(j, std::fabs(A.values[k] * w[i])));
        }
    const double drifted = driftShare * roundingShare * tolerance / std::numeric_limits<double>::epsilon();
    std::vector<char> keep(m, 0), touched(A.cols, 0);
    std::int64_t inAll = 0;
    for (std::int64_t i = 0; i < m; ++i) {
        if (!inS(rows[i], active[i])) continue;
        ++inAll;
        keep[i] = reach[i] >= drifted;
    }
    for (std::int64_t j = 0; j < A.cols; ++j)
        for (std::int64_t k = A.colStart[j]; k < A.colStart[j + 1]; ++k)
            if (keep[A.rowIndex[k]]) touched[j] = 1;
    std::int64_t kept = 0;
    for (std::int64_t i = 0; i < m; ++i) {
        if (rows[i].kind == RowKind::Singleton && active[i] >= 0 && touched[rows[i].column]) keep[i] = 1;
        kept += keep[i];
    }
    if (kept == 0 || static_cast<double>(kept) > driftedShare * static_cast<double>(inAll)) keep.clear();
    return keep;
}

// The inner problem over S, or over the drifted rows alone; false when that
// set is empty (or not much less than S) or the point's data are not finite.
bool innerProblem(const QpModel& model, const Iterate& it, double tolerance, bool driftedOnly, InnerProblem& inner) {
    const Scaling& scaling = model.scaling();
    const auto& rows = model.rows();
    const std::int64_t m = model.m(), n = model.n();
    inner.active = activeSides(model, it);
    std::vector<char> keep;
    if (driftedOnly) {
        keep = driftedRows(model, it, inner.active, tolerance);
        if (keep.empty()) return false;
    }
    std::vector<std::int64_t> member(m, -1);
    for (std::int64_t i = 0; i < m; ++i) {
        if (inS(rows[i], inner.active[i]) && (keep.empty() || keep[i])) {
            member[i] = static_cast<std::int64_t>(inner.memberRow.size());
            inner.memberRow.push_back(i);
        }
    }
    if (inner.memberRow.empty()) return false;
    // g = -(P x + q) - A_N'w_N.
    std::vector<double> w, g, px;
    model.rowMultipliers(it.y, it.z, w);
    for (std::int64_t i : inner.memberRow) w[i] = 0.0;
    model.multiplyATranspose(w, g);
    model.multiplyP(it.x, px);
    for (std::int64_t j = 0; j < n; ++j) g[j] = -(g[j] + px[j] + model.q()[j]);

    // Its rows are the variables that S touches (the others' residual is out
    // of its reach), in the original problem's units, where the residual is
    // judged and the multipliers' size matters.
    const SparseView& A = model.A();
    std::vector<std::int64_t> innerRow(n, -1), tRow, tCol;
    std::vector<double> tValue;
    std::int64_t innerRows = 0;
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t k = A.colStart[j]; k < A.colStart[j + 1]; ++k) {
            const std::int64_t s = member[A.rowIndex[k]];
            if (s < 0 || A.values[k] == 0.0) continue;
            if (innerRow[j] < 0) innerRow[j] = innerRows++;
            tRow.push_back(innerRow[j]);
            tCol.push_back(s);
            tValue.push_back(scaling.originalEntry(A.rowIndex[k], j, A.values[k]));
        }
    const auto size = static_cast<std::int64_t>(inner.memberRow.size());
    Problem& qp = inner.qp;
    qp.name = "least-norm multipliers";
    qp.n = size;
    qp.m = innerRows;
    std::vector<std::int64_t> diagonal(size);
    for (std::int64_t s = 0; s < size; ++s) diagonal[s] = s;
    qp.P = SparseMatrix::fromTriplets(size, size, diagonal, diagonal, std::vector<double>(size, 1.0));
    qp.q.assign(size, 0.0);
    qp.A = SparseMatrix::fromTriplets(innerRows, size, tRow, tCol, tValue);
    qp.l.resize(innerRows);
    for (std::int64_t j = 0; j < n; ++j)
        if (innerRow[j] >= 0) qp.l[innerRow[j]] = scaling.originalDualResidual(j, g[j]);
    qp.u = qp.l;
    const double infinity = std::numeric_limits<double>::infinity();
    qp.lb.assign(size, -infinity);
    qp.ub.assign(size, infinity);
    for (std::int64_t s = 0; s < size; ++s) {
        const std::int64_t i = inner.memberRow[s];
        if (rows[i].kind != RowKind::Equality) (model.gSign()[inner.active[i]] > 0 ? qp.lb : qp.ub)[s] = 0.0;
    }
    // A point with values that are not finite has no such multipliers.
    for (double v : qp.l)
        if (!std::isfinite(v)) return false;
    for (double v : qp.A.values)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

bool leastNormMultipliers(const QpModel& model, const Settings& settings, double secondsLeft, bool driftedOnly,
                          const Iterate& it, Iterate& out) {
    InnerProblem inner;
    if (!innerProblem(model, it, settings.tolerance, driftedOnly, inner)) return false;
    Settings innerSettings = settings;
    innerSettings.log = nullptr;
    innerSettings.verbosity = 0;
    innerSettings.timeLimit = secondsLeft;
    innerSettings.tolerance = 0.1 * settings.tolerance;  // its primal residual is the dual one judged here: a margin
    innerSettings.leastNormMultipliers = false;  // its own dual set may be unbounded too: no recursion
    // A strictly convex problem with simple bounds takes few iterations;
    // one that takes many is not worth its cost here.
    innerSettings.maxIterations = innerIterations;
    innerSettings.repeatOnBreakdown = false;
    innerSettings.separateStepLengths = false;  // a side problem, as measured with one step length
    // The drifted rows' problem is a few dense columns (the rows) among
    // one-entry ones (their columns' bounds): in the augmented system the
    // rows make dense fronts (OSA-30: 6 s), its normal equations set the
    // densest apart and factor the rest as a near-diagonal (1 s).
    if (driftedOnly) innerSettings.kktForm = KktForm::normalEquations;
    const Result r = solve(inner.qp, innerSettings);
    // Its primal residual is the dual residual of the columns it reaches:
    // of use only when within the tolerance (the correction after it
    // polishes, it cannot rescue).
    if (static_cast<std::int64_t>(r.x.size()) != inner.qp.n || !(r.primalResidual <= settings.tolerance)) return false;
    for (double v : r.x)
        if (!std::isfinite(v)) return false;

    const auto& rows = model.rows();
    out = it;
    for (std::size_t s = 0; s < inner.memberRow.size(); ++s) {
        const std::int64_t i = inner.memberRow[s];
        const RowInfo& info = rows[i];
        const double scaled = model.scaling().scaledMultiplier(i, r.x[s]);
        if (info.kind == RowKind::Equality) {
            out.y[info.eqIndex] = scaled;
            continue;
        }
        for (int t = 0; t < info.gCount; ++t) out.z[info.gFirst + t] = 0.0;
        const std::int64_t k = inner.active[i];
        out.z[k] = std::fmax(0.0, model.gSign()[k] * scaled);
    }
    return true;
}

}  // namespace dorvqp
