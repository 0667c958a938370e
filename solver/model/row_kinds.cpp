#include "row_kinds.h"

#include <cmath>

namespace dorvqp {
namespace {

// Bounds that one-entry rows put on a variable, and the rows.
struct VariableBounds {
    std::vector<double> lower, upper;
    std::vector<std::int64_t> lowerRow, upperRow;
};

VariableBounds singletonBounds(const SparseView& A, const std::vector<double>& l, const std::vector<double>& u,
                               const std::vector<std::int64_t>& entries, const std::vector<std::int64_t>& lastColumn,
                               const std::vector<double>& lastValue) {
    const std::int64_t n = A.cols;
    VariableBounds b{std::vector<double>(n, -HUGE_VAL), std::vector<double>(n, HUGE_VAL),
                     std::vector<std::int64_t>(n, -1), std::vector<std::int64_t>(n, -1)};
    for (std::int64_t i = 0; i < A.rows; ++i) {
        if (entries[i] != 1 || lastValue[i] == 0.0) continue;
        const std::int64_t j = lastColumn[i];
        const double a = lastValue[i];
        double lo = a > 0.0 ? l[i] / a : u[i] / a, up = a > 0.0 ? u[i] / a : l[i] / a;
        if (!isFiniteBound(a > 0.0 ? l[i] : u[i])) lo = -HUGE_VAL;
        if (!isFiniteBound(a > 0.0 ? u[i] : l[i])) up = HUGE_VAL;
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
// A one-entry row that a forcing row pins, and the variable's bound it
// pins: -1 lower, +1 upper (one row may hold both bounds of its variable),
// 0 for a variable fixed already (by an equality, or by a forcing row found
// before).
struct ForcedBound {
    std::int64_t row;
    int variableSide;
};

// A one-entry row forces too when its side meets the opposite bound that
// another one-entry row puts on its variable (FINNIS: -x >= 0 beside
// x >= 0): the two rows pin the variable, and the pair's multipliers drift
// apart as a forcing row's do (to 3e9, their rounding holding the dual
// residual at 1e-7). Of the two, the later row is the forcing one: the
// earlier becomes the equality. Rows that are equalities already, and
// variables fixed already, keep their own treatment (an implied bound).
bool pinsWithAnotherRow(std::int64_t i, std::int64_t j, double a, bool atLower, const VariableBounds& b,
                        const std::vector<double>& l, const std::vector<double>& u,
                        const std::vector<std::int64_t>& forcedRow) {
    if (a == 0.0 || l[i] == u[i] || forcedRow[j] >= 0) return false;
    const std::int64_t other = (a > 0.0) == atLower ? b.lowerRow[j] : b.upperRow[j];
    return other >= 0 && other < i && l[other] != u[other];
}

// Returns per row the bounds it forces; empty for other rows and for those
// dropped already. forcedRow: per variable the one-entry row that an
// earlier forcing row fixed it with, -1 for none (its bounds in b are the
// fixed value then).
std::vector<std::vector<ForcedBound>> forcingRows(const SparseView& A, const std::vector<double>& l,
                                                   const std::vector<double>& u, const std::vector<std::int64_t>& entries,
                                                   const std::vector<std::int64_t>& lastColumn,
                                                   const std::vector<double>& lastValue, const VariableBounds& b,
                                                   const std::vector<std::int64_t>& forcedRow,
                                                   const std::vector<char>& dropped) {
    const std::int64_t m = A.rows;
    std::vector<double> least(m, 0.0), most(m, 0.0);
    A.forEach([&](std::int64_t i, std::int64_t j, std::int64_t k) {
        const double a = A.values[k];
        least[i] += a > 0.0 ? a * b.lower[j] : a * b.upper[j];
        most[i] += a > 0.0 ? a * b.upper[j] : a * b.lower[j];
    });
    std::vector<std::vector<ForcedBound>> forced(m);
    std::vector<char> atLower(m, 0), atUpper(m, 0);
    auto meets = [](double activity, double side) {
        return std::isfinite(activity) && std::fabs(activity - side) <= 1e-12 * (1.0 + std::fabs(side));
    };
    for (std::int64_t i = 0; i < m; ++i) {
        if (entries[i] == 0 || dropped[i]) continue;
        atLower[i] = isFiniteBound(u[i]) && meets(least[i], u[i]);
        atUpper[i] = !atLower[i] && isFiniteBound(l[i]) && meets(most[i], l[i]);
        if (entries[i] == 1 && (atLower[i] || atUpper[i]) &&
            !pinsWithAnotherRow(i, lastColumn[i], lastValue[i], atLower[i] != 0, b, l, u, forcedRow))
            atLower[i] = atUpper[i] = 0;
    }
    A.forEach([&](std::int64_t i, std::int64_t j, std::int64_t k) {
        if (!atLower[i] && !atUpper[i]) return;
        if (forcedRow[j] >= 0) {
            forced[i].push_back(ForcedBound{forcedRow[j], 0});
            return;
        }
        const bool lower = (A.values[k] > 0.0) == (atLower[i] != 0);
        forced[i].push_back(lower ? ForcedBound{b.lowerRow[j], -1} : ForcedBound{b.upperRow[j], 1});
    });
    return forced;
}

}  // namespace

RowLayout classifyRows(const SparseView& A, const std::vector<double>& l, const std::vector<double>& u) {
    RowLayout layout;
    auto& rows = layout.rows;
    auto& mKkt = layout.mKkt;
    auto& gRow = layout.gRow;
    auto& gSign = layout.gSign;
    auto& beq = layout.beq;
    auto& h = layout.h;
    const std::int64_t m = A.rows, n = A.cols;
    std::vector<std::int64_t> entries(m, 0), lastColumn(m, -1);
    std::vector<double> lastValue(m, 0.0);
    A.forEach([&](std::int64_t i, std::int64_t j, std::int64_t k) {
        ++entries[i];
        lastColumn[i] = j;
        lastValue[i] = A.values[k];
    });
    // One-entry rows that a forcing row turns into equalities, at the side
    // (+1 upper, -1 lower) the row forces; a variable forced to both of its
    // bounds stays as it is. The variables a forcing row fixes can make
    // other rows forcing (chains, each row pinning the next one's
    // variables), so the search is repeated with them fixed until no new
    // row is found. A row found later settles its multipliers first: that
    // moves the multipliers of bounds it shares with the rows before it,
    // whose own settling then puts their signs right.
    VariableBounds bounds = singletonBounds(A, l, u, entries, lastColumn, lastValue);
    std::vector<std::vector<ForcedBound>> forced(m);
    std::vector<int> forcedSide(m, 0);
    std::vector<char> dropped(m, 0);
    std::vector<std::int64_t> forcedRow(n, -1);
    for (;;) {
        std::vector<std::vector<ForcedBound>> found = forcingRows(A, l, u, entries, lastColumn, lastValue, bounds, forcedRow, dropped);
        std::vector<int> side(m, 0);
        std::vector<char> conflict(n, 0);
        for (std::int64_t i = 0; i < m; ++i)
            for (const ForcedBound& f : found[i]) {
                const std::int64_t row = f.row, j = lastColumn[row];
                if (f.variableSide == 0 || l[row] == u[row]) continue;  // fixed already
                // The row's side of the variable's bound: the same for a positive entry.
                const int s = lastValue[row] > 0.0 ? f.variableSide : -f.variableSide;
                if (side[row] != 0 && side[row] != s) conflict[j] = 1;
                side[row] = s;
            }
        std::vector<std::int64_t> newRows;
        for (std::int64_t i = 0; i < m; ++i) {
            if (found[i].empty()) continue;
            bool clean = true;
            for (const ForcedBound& f : found[i]) clean = clean && !conflict[lastColumn[f.row]];
            if (!clean) continue;
            dropped[i] = 1;
            forced[i] = std::move(found[i]);
            newRows.push_back(i);
        }
        for (std::int64_t row = 0; row < m; ++row) {
            if (side[row] == 0 || conflict[lastColumn[row]]) continue;
            forcedSide[row] = side[row];
            const std::int64_t j = lastColumn[row];
            bounds.lower[j] = bounds.upper[j] = (side[row] > 0 ? u[row] : l[row]) / lastValue[row];
            forcedRow[j] = row;
        }
        if (newRows.empty()) break;
        layout.forcingOrder.insert(layout.forcingOrder.begin(), newRows.begin(), newRows.end());
    }
    // A variable that a one-entry equality fixes keeps no bounds of its own
    // when the fixed value meets them: with the bound active at the fixed
    // value, the two multipliers are not unique and the Newton steps stop
    // reducing the dual residual on that variable.
    std::vector<double> fixedValue(n, 0.0);
    std::vector<char> fixed(n, 0);
    for (std::int64_t i = 0; i < m; ++i) {
        if (entries[i] != 1) continue;
        const double side = forcedSide[i] > 0 ? u[i] : forcedSide[i] < 0 ? l[i] : u[i];
        if ((l[i] == u[i] && isFiniteBound(u[i])) || forcedSide[i] != 0) {
            fixed[lastColumn[i]] = 1;
            fixedValue[lastColumn[i]] = side / lastValue[i];
        }
    }
    auto implied = [&](std::int64_t i) {
        if (entries[i] != 1 || !fixed[lastColumn[i]]) return false;
        const double v = lastValue[i] * fixedValue[lastColumn[i]];
        const double slack = 1e-12 * (1.0 + std::fabs(v));
        return !(isFiniteBound(l[i]) && v < l[i] - slack) && !(isFiniteBound(u[i]) && v > u[i] + slack);
    };
    rows.assign(m, RowInfo{});
    layout.forcedBounds.assign(m, {});
    for (std::int64_t i = 0; i < m; ++i) {
        RowInfo& info = rows[i];
        const bool hasLower = isFiniteBound(l[i]), hasUpper = isFiniteBound(u[i]);
        if (dropped[i]) {
            info.kind = RowKind::Forcing;
            for (const ForcedBound& f : forced[i])
                layout.forcedBounds[i].push_back({f.row, f.variableSide == 0 ? 0 : forcedSide[f.row]});
            continue;
        }
        if ((hasLower && hasUpper && l[i] == u[i]) || forcedSide[i] != 0) {
            info.kind = RowKind::Equality;
            info.eqIndex = static_cast<std::int64_t>(beq.size());
            info.kktIndex = mKkt++;
            beq.push_back(forcedSide[i] < 0 ? l[i] : u[i]);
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
        if (info.kind == RowKind::General) info.kktIndex = mKkt++;
        info.column = lastColumn[i];
        info.coefficient = lastValue[i];
        info.gFirst = static_cast<std::int64_t>(h.size());
        if (hasUpper) {
            gRow.push_back(i);
            gSign.push_back(1.0);
            h.push_back(u[i]);
        }
        if (hasLower) {
            gRow.push_back(i);
            gSign.push_back(-1.0);
            h.push_back(-l[i]);
        }
        info.gCount = static_cast<int>(h.size() - info.gFirst);
    }
    return layout;
}

}  // namespace dorvqp
