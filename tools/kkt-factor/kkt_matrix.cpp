#include "kkt_matrix.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "dorvhost/symmetric_lower.h"
#include "mmio.h"

namespace kkt {

LowerCcs readLowerTriangle(const std::string& path) {
    mmio::Coordinate c = mmio::readCoordinate(path);
    if (!c.symmetric || c.rows != c.cols)
        throw std::runtime_error(path + ": not a square symmetric matrix");
    mmio::sortColumnMajor(c);
    LowerCcs m;
    m.n = c.rows;
    m.jc.assign(static_cast<std::size_t>(m.n) + 1, 0);
    for (std::size_t k = 0; k < c.col.size(); ++k) {
        if (c.row[k] < c.col[k])
            throw std::runtime_error(path + ": entry above the diagonal in a symmetric file");
        if (!std::isfinite(c.value[k]))
            throw std::runtime_error(path + ": value of entry (" + std::to_string(c.row[k] + 1) +
                                     ", " + std::to_string(c.col[k] + 1) + ") is not finite");
        ++m.jc[c.col[k] + 1];
    }
    for (std::int64_t j = 0; j < m.n; ++j) m.jc[j + 1] += m.jc[j];
    m.ir = std::move(c.row);
    m.pr = std::move(c.value);
    return m;
}

LowerCcs quasiDefiniteKkt(const std::string& problemDir) {
    constexpr double kPrimalShift = 1.0, kDualShift = -0.01;
    mmio::Coordinate p = mmio::readCoordinate(problemDir + "/P.mtx");
    mmio::Coordinate a = mmio::readCoordinate(problemDir + "/A.mtx");
    if (!p.symmetric || p.rows != p.cols || a.symmetric || a.cols != p.rows)
        throw std::runtime_error(problemDir + ": P must be symmetric n-by-n and A m-by-n");
    mmio::sortColumnMajor(p);
    mmio::sortColumnMajor(a);
    const std::int64_t n = p.rows, m = a.rows;
    LowerCcs k;
    k.n = n + m;
    k.jc.assign(static_cast<std::size_t>(k.n) + 1, 0);
    std::size_t pk = 0, ak = 0;
    auto push = [&k](std::int64_t row, double value) {
        k.ir.push_back(row);
        k.pr.push_back(value);
    };
    for (std::int64_t j = 0; j < n; ++j) {
        // Column j of P + I (lower part, the shift merged into the diagonal),
        // then of A below it.
        bool diagonal = false;
        for (; pk < p.col.size() && p.col[pk] == j; ++pk) {
            if (p.row[pk] < j) throw std::runtime_error(problemDir + ": P.mtx holds an upper entry");
            if (p.row[pk] == j && !diagonal) {
                push(j, p.value[pk] + kPrimalShift);
                diagonal = true;
            } else if (p.row[pk] == j) {
                k.pr.back() += p.value[pk];
            } else {
                if (!diagonal) push(j, kPrimalShift);
                diagonal = true;
                push(p.row[pk], p.value[pk]);
            }
        }
        if (!diagonal) push(j, kPrimalShift);
        for (; ak < a.col.size() && a.col[ak] == j; ++ak) push(n + a.row[ak], a.value[ak]);
        k.jc[j + 1] = k.nnz();
    }
    for (std::int64_t i = 0; i < m; ++i) {
        push(n + i, kDualShift);
        k.jc[n + i + 1] = k.nnz();
    }
    return k;
}

namespace {

// The stored entries, column by column.
auto entriesOf(const LowerCcs& a) {
    return [&a](auto f) {
        for (std::int64_t j = 0; j < a.n; ++j)
            for (std::int64_t p = a.jc[j]; p < a.jc[j + 1]; ++p) f(a.ir[p], j, a.pr[p]);
    };
}

}  // namespace

std::vector<double> symmetricTimes(const LowerCcs& a, const std::vector<double>& x) {
    std::vector<double> y(static_cast<std::size_t>(a.n), 0.0);
    dorvhost::addSymmetricProduct(entriesOf(a), x.data(), y.data());
    return y;
}

double symmetricNormInf(const LowerCcs& a) {
    std::vector<double> rowSum(static_cast<std::size_t>(a.n), 0.0);
    dorvhost::addSymmetricRowSums(entriesOf(a), rowSum.data());
    return rowSum.empty() ? 0.0 : *std::max_element(rowSum.begin(), rowSum.end());
}

double backwardError(const LowerCcs& a, const double* x, const double* b, std::int64_t k) {
    const std::size_t n = static_cast<std::size_t>(a.n);
    double r = 0.0, xn = 0.0, bn = 0.0;
    for (std::int64_t c = 0; c < k; ++c) {
        std::vector<double> xc(x + c * n, x + (c + 1) * n);
        std::vector<double> ax = symmetricTimes(a, xc);
        for (std::size_t i = 0; i < n; ++i) {
            double ri = std::fabs(b[c * n + i] - ax[i]);
            if (std::isnan(ri)) return ri;   // a NaN solution is no solution
            r = std::max(r, ri);
            xn = std::max(xn, std::fabs(xc[i]));
            bn = std::max(bn, std::fabs(b[c * n + i]));
        }
    }
    double scale = symmetricNormInf(a) * xn + bn;
    return scale > 0.0 ? r / scale : r;
}

}  // namespace kkt
