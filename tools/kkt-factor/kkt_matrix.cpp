#include "kkt_matrix.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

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

std::vector<double> symmetricTimes(const LowerCcs& a, const std::vector<double>& x) {
    std::vector<double> y(static_cast<std::size_t>(a.n), 0.0);
    for (std::int64_t j = 0; j < a.n; ++j) {
        for (std::int64_t p = a.jc[j]; p < a.jc[j + 1]; ++p) {
            std::int64_t i = a.ir[p];
            y[i] += a.pr[p] * x[j];
            if (i != j) y[j] += a.pr[p] * x[i];
        }
    }
    return y;
}

double symmetricNormInf(const LowerCcs& a) {
    std::vector<double> rowSum(static_cast<std::size_t>(a.n), 0.0);
    for (std::int64_t j = 0; j < a.n; ++j) {
        for (std::int64_t p = a.jc[j]; p < a.jc[j + 1]; ++p) {
            std::int64_t i = a.ir[p];
            rowSum[i] += std::fabs(a.pr[p]);
            if (i != j) rowSum[j] += std::fabs(a.pr[p]);
        }
    }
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
