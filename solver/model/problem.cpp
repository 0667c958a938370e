// The user's Problem: its checks, and its normal form QpData.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>

#include "qp_data.h"

namespace dorvqp {
namespace {

std::string describe(const Problem& p, const std::string& what) {
    return (p.name.empty() ? std::string("problem") : p.name) + ": " + what;
}

std::string size(std::int64_t rows, std::int64_t cols) { return std::to_string(rows) + "x" + std::to_string(cols); }

std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10g", v);
    return buffer;
}

constexpr const char* beyondLargest = "beyond the largest magnitude the solver takes (1e150)";

void checkMatrix(const Problem& p, const SparseMatrix& a, const char* name, std::int64_t rows, std::int64_t cols) {
    if (a.rows != rows || a.cols != cols)
        throw BadInput(describe(p, std::string(name) + " is " + size(a.rows, a.cols) + ", expected " + size(rows, cols)));
    const std::int64_t nnz = a.nonzeros();
    if (static_cast<std::int64_t>(a.colStart.size()) != cols + 1 || a.colStart.front() != 0 ||
        a.colStart.back() != nnz || static_cast<std::int64_t>(a.rowIndex.size()) != nnz)
        throw BadInput(describe(p, std::string(name) + " is not compressed-column: colStart needs " +
                                       std::to_string(cols + 1) + " entries from 0 to the " +
                                       std::to_string(nnz) + " values, and as many row indices"));
    for (std::int64_t j = 0; j < cols; ++j)
        if (a.colStart[j + 1] < a.colStart[j])
            throw BadInput(describe(p, std::string(name) + ": colStart decreases at column " + std::to_string(j + 1)));
    for (std::int64_t j = 0; j < cols; ++j)
        for (std::int64_t k = a.colStart[j]; k < a.colStart[j + 1]; ++k) {
            if (a.rowIndex[k] < 0 || a.rowIndex[k] >= rows)
                throw BadInput(describe(p, std::string(name) + " has an entry in row " + std::to_string(a.rowIndex[k] + 1) +
                                               " of column " + std::to_string(j + 1) + ", outside its " +
                                               std::to_string(rows) + " rows"));
            // The entry's place is spelt out only for a message.
            const auto at = [&] { return "(" + std::to_string(a.rowIndex[k] + 1) + "," + std::to_string(j + 1) + ")"; };
            if (!std::isfinite(a.values[k]))
                throw BadInput(describe(p, std::string(name) + " holds a non-finite value at " + at()));
            if (std::fabs(a.values[k]) > largestMagnitude)
                throw BadInput(describe(p, std::string(name) + " holds " + number(a.values[k]) + " at " + at() + ", " +
                                               beyondLargest));
        }
}

void checkVector(const Problem& p, const std::vector<double>& v, const char* name, std::int64_t length) {
    if (static_cast<std::int64_t>(v.size()) != length)
        throw BadInput(describe(p, std::string(name) + " has " + std::to_string(v.size()) + " entries, expected " +
                                       std::to_string(length)));
}

// Bounds lo <= hi of `what` number k (one-based in the message).
void checkBounds(const Problem& p, double lo, double hi, const char* what, std::int64_t k) {
    const auto where = [&] { return std::string(what) + " " + std::to_string(k + 1); };
    if (std::isnan(lo) || std::isnan(hi)) throw BadInput(describe(p, "bound of " + where() + " is NaN"));
    if (lo >= infiniteBound || hi <= -infiniteBound)
        throw BadInput(describe(p, where() + " has an infinite bound on the wrong side"));
    if (lo > hi)
        throw BadInput(describe(p, where() + " has lower bound " + std::to_string(lo) + " above upper bound " +
                                       std::to_string(hi)));
}

// Column-major coordinates of a checked matrix, repeats summed. Its
// columns are in order already: only rows out of order within a column are
// sorted (stably, so that repeats sum in the order given).
Coordinates coordinates(const SparseMatrix& a) {
    std::vector<std::size_t> order(a.values.size());
    std::vector<std::int64_t> col(a.values.size());
    for (std::int64_t j = 0; j < a.cols; ++j)
        for (std::int64_t k = a.colStart[j]; k < a.colStart[j + 1]; ++k) col[k] = j;
    std::iota(order.begin(), order.end(), 0);
    const auto byRow = [&](std::size_t x, std::size_t y) { return a.rowIndex[x] < a.rowIndex[y]; };
    for (std::int64_t j = 0; j < a.cols; ++j) {
        const auto begin = order.begin() + a.colStart[j], end = order.begin() + a.colStart[j + 1];
        if (!std::is_sorted(begin, end, byRow)) std::stable_sort(begin, end, byRow);
    }
    Coordinates c;
    c.rows = a.rows;
    c.cols = a.cols;
    c.row.reserve(order.size());
    c.col.reserve(order.size());
    c.value.reserve(order.size());
    for (std::size_t k : order) {
        if (!c.value.empty() && c.row.back() == a.rowIndex[k] && c.col.back() == col[k]) {
            c.value.back() += a.values[k];
            continue;
        }
        c.row.push_back(a.rowIndex[k]);
        c.col.push_back(col[k]);
        c.value.push_back(a.values[k]);
    }
    return c;
}

// The lower triangle of P given by either triangle or both; where both hold
// an entry, they must agree.
Coordinates lowerTriangle(const Problem& p) {
    SparseMatrix lower, upper;
    std::vector<std::int64_t> lr, lc, ur, uc;
    std::vector<double> lv, uv;
    for (std::int64_t j = 0; j < p.P.cols; ++j)
        for (std::int64_t k = p.P.colStart[j]; k < p.P.colStart[j + 1]; ++k) {
            const std::int64_t i = p.P.rowIndex[k];
            if (i >= j) {
                lr.push_back(i), lc.push_back(j), lv.push_back(p.P.values[k]);
            } else {
                ur.push_back(j), uc.push_back(i), uv.push_back(p.P.values[k]);  // mirrored
            }
        }
    const Coordinates a = coordinates(SparseMatrix::fromTriplets(p.n, p.n, lr, lc, lv));
    const Coordinates b = coordinates(SparseMatrix::fromTriplets(p.n, p.n, ur, uc, uv));
    Coordinates merged;
    merged.rows = merged.cols = p.n;
    std::size_t x = 0, y = 0;
    auto before = [](const Coordinates& c, std::size_t k, const Coordinates& d, std::size_t l) {
        return c.col[k] != d.col[l] ? c.col[k] < d.col[l] : c.row[k] < d.row[l];
    };
    auto take = [&](const Coordinates& c, std::size_t k) {
        merged.row.push_back(c.row[k]);
        merged.col.push_back(c.col[k]);
        merged.value.push_back(c.value[k]);
    };
    while (x < a.size() || y < b.size()) {
        if (y == b.size() || (x < a.size() && before(a, x, b, y))) {
            take(a, x++);
        } else if (x == a.size() || before(b, y, a, x)) {
            take(b, y++);
        } else {
            const double v = a.value[x], w = b.value[y];
            if (std::fabs(v - w) > 1e-12 * std::max(std::fabs(v), std::fabs(w)))
                throw BadInput(describe(p, "P is not symmetric: (" + std::to_string(a.row[x] + 1) + "," +
                                               std::to_string(a.col[x] + 1) + ") is " + std::to_string(v) + " but (" +
                                               std::to_string(a.col[x] + 1) + "," + std::to_string(a.row[x] + 1) +
                                               ") is " + std::to_string(w)));
            take(a, x++);
            ++y;
        }
    }
    return merged;
}

}  // namespace

SparseMatrix SparseMatrix::fromTriplets(std::int64_t rows, std::int64_t cols, const std::vector<std::int64_t>& row,
                                        const std::vector<std::int64_t>& col, const std::vector<double>& value) {
    if (rows < 0 || cols < 0) throw BadInput("a sparse matrix cannot be " + size(rows, cols));
    if (row.size() != value.size() || col.size() != value.size())
        throw BadInput("triplet arrays of different lengths (" + std::to_string(row.size()) + ", " +
                       std::to_string(col.size()) + ", " + std::to_string(value.size()) + ")");
    SparseMatrix a;
    a.rows = rows;
    a.cols = cols;
    a.colStart.assign(static_cast<std::size_t>(cols) + 1, 0);
    for (std::size_t k = 0; k < value.size(); ++k) {
        if (row[k] < 0 || row[k] >= rows || col[k] < 0 || col[k] >= cols)
            throw BadInput("triplet " + std::to_string(k + 1) + " at (" + std::to_string(row[k]) + "," +
                           std::to_string(col[k]) + ") lies outside the " + size(rows, cols) +
                           " matrix (zero-based indices)");
        ++a.colStart[col[k] + 1];
    }
    for (std::int64_t j = 0; j < cols; ++j) a.colStart[j + 1] += a.colStart[j];
    a.rowIndex.resize(value.size());
    a.values.resize(value.size());
    std::vector<std::int64_t> next(a.colStart.begin(), a.colStart.end() - 1);
    for (std::size_t k = 0; k < value.size(); ++k) {
        const std::int64_t at = next[col[k]]++;
        a.rowIndex[at] = row[k];
        a.values[at] = value[k];
    }
    return a;
}

void Coordinates::indexColumns() {
    colStart.assign(static_cast<std::size_t>(cols) + 1, 0);
    for (std::int64_t j : col) ++colStart[j + 1];
    for (std::int64_t j = 0; j < cols; ++j) colStart[j + 1] += colStart[j];
}

namespace {

// Every fault of the problem's arrays but P's symmetry, which its lower
// triangle finds.
void checkArrays(const Problem& p) {
    if (p.n < 0 || p.m < 0) throw BadInput(describe(p, "n and m cannot be negative"));
    checkMatrix(p, p.P, "P", p.n, p.n);
    checkMatrix(p, p.A, "A", p.m, p.n);
    checkVector(p, p.q, "q", p.n);
    checkVector(p, p.l, "l", p.m);
    checkVector(p, p.u, "u", p.m);
    const bool bounded = !p.lb.empty() || !p.ub.empty();
    if (bounded) {
        checkVector(p, p.lb, "lb", p.n);
        checkVector(p, p.ub, "ub", p.n);
    }
    if (!p.variableNames.empty() && static_cast<std::int64_t>(p.variableNames.size()) != p.n)
        throw BadInput(describe(p, "variableNames has " + std::to_string(p.variableNames.size()) + " names, expected " +
                                       std::to_string(p.n)));
    if (!p.rowNames.empty() && static_cast<std::int64_t>(p.rowNames.size()) != p.m)
        throw BadInput(describe(p, "rowNames has " + std::to_string(p.rowNames.size()) + " names, expected " +
                                       std::to_string(p.m)));
    for (std::int64_t j = 0; j < p.n; ++j) {
        if (!std::isfinite(p.q[j])) throw BadInput(describe(p, "q holds a non-finite value at entry " + std::to_string(j + 1)));
        if (std::fabs(p.q[j]) > largestMagnitude)
            throw BadInput(describe(p, "q holds " + number(p.q[j]) + " at entry " + std::to_string(j + 1) + ", " +
                                           beyondLargest));
    }
    if (!std::isfinite(p.r)) throw BadInput(describe(p, "r is not finite"));
    for (std::int64_t i = 0; i < p.m; ++i) checkBounds(p, p.l[i], p.u[i], "row", i);
    if (bounded)
        for (std::int64_t j = 0; j < p.n; ++j) checkBounds(p, p.lb[j], p.ub[j], "variable", j);
}

}  // namespace

QpData normalise(const Problem& p) {
    checkArrays(p);
    const bool bounded = !p.lb.empty() || !p.ub.empty();
    QpData d;
    d.n = p.n;
    d.userRows = p.m;
    d.P = lowerTriangle(p);
    d.q = p.q;
    d.r = p.r;
    if (p.maximize) {
        d.negated = true;
        for (double& v : d.P.value) v = -v;
        for (double& v : d.q) v = -v;
        d.r = -d.r;
    }
    d.l = p.l;
    d.u = p.u;
    Coordinates a = coordinates(p.A);
    // Bound rows, one per variable with a finite bound, after the rows of A:
    // in each column they come after its other entries, so the order holds.
    std::vector<std::int64_t> boundRow(p.n, -1);
    if (bounded)
        for (std::int64_t j = 0; j < p.n; ++j)
            if (isFiniteBound(p.lb[j]) || isFiniteBound(p.ub[j])) {
                boundRow[j] = p.m + static_cast<std::int64_t>(d.boundVariable.size());
                d.boundVariable.push_back(j);
                d.l.push_back(p.lb[j]);
                d.u.push_back(p.ub[j]);
            }
    d.m = p.m + static_cast<std::int64_t>(d.boundVariable.size());
    d.A.rows = d.m;
    d.A.cols = p.n;
    const std::size_t entries = a.size() + d.boundVariable.size();
    d.A.row.reserve(entries);
    d.A.col.reserve(entries);
    d.A.value.reserve(entries);
    std::size_t k = 0;
    for (std::int64_t j = 0; j < p.n; ++j) {
        for (; k < a.size() && a.col[k] == j; ++k) {
            d.A.row.push_back(a.row[k]);
            d.A.col.push_back(j);
            d.A.value.push_back(a.value[k]);
        }
        if (boundRow[j] >= 0) {
            d.A.row.push_back(boundRow[j]);
            d.A.col.push_back(j);
            d.A.value.push_back(1.0);
        }
    }
    d.P.indexColumns();
    d.A.indexColumns();
    return d;
}

// The checks of normalise() without the normal form.
void validate(const Problem& problem) {
    checkArrays(problem);
    (void)lowerTriangle(problem);
}

void splitRowMultipliers(const QpData& data, const std::vector<double>& w, std::vector<double>& y,
                         std::vector<double>& z) {
    y.assign(w.begin(), w.begin() + data.userRows);
    z.assign(static_cast<std::size_t>(data.n), 0.0);
    for (std::size_t k = 0; k < data.boundVariable.size(); ++k) z[data.boundVariable[k]] = w[data.userRows + k];
}

}  // namespace dorvqp
