// Small MPS texts for the reader's tests, dense views of what was read, a
// line in the fixed layout's columns, and two problems compared.
#pragma once

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "dorvqp/problem.h"

namespace dorvqptest {

using Dense = std::vector<std::vector<double>>;

inline Dense dense(const dorvqp::SparseMatrix& a) {
    Dense d(static_cast<std::size_t>(a.rows), std::vector<double>(static_cast<std::size_t>(a.cols), 0.0));
    for (std::int64_t j = 0; j < a.cols; ++j)
        for (std::int64_t k = a.colStart[j]; k < a.colStart[j + 1]; ++k) d[a.rowIndex[k]][j] += a.values[k];
    return d;
}

// The full symmetric P of a problem that holds either triangle or both
// (where both hold an entry, they agree).
inline Dense denseSymmetric(const dorvqp::SparseMatrix& P) {
    Dense d = dense(P);
    for (std::size_t i = 0; i < d.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) d[i][j] = d[j][i] = d[i][j] != 0.0 ? d[i][j] : d[j][i];
    return d;
}

// Fields in columns 2-3, 5-12, 15-22, 25-36, 40-47, 50-61.
inline std::string fixedLine(const std::vector<std::string>& fields) {
    static const std::size_t starts[] = {1, 4, 14, 24, 39, 49};
    std::string line;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        line.resize(starts[k], ' ');
        line += fields[k];
    }
    return line + "\n";
}

// Two problems alike: the same matrices and vectors, bounds compared as
// "no bound" alike however large the stand-in and finite ones to a few ulps.
inline void expectSameBounds(const std::vector<double>& a, const std::vector<double>& b, std::size_t n, double fill) {
    for (std::size_t k = 0; k < n; ++k) {
        const double x = a.empty() ? fill : a[k], y = b.empty() ? fill : b[k];
        ASSERT_EQ(dorvqp::isFiniteBound(x), dorvqp::isFiniteBound(y)) << k;
        if (dorvqp::isFiniteBound(x)) EXPECT_DOUBLE_EQ(x, y) << k;
        else EXPECT_EQ(x > 0, y > 0) << k;
    }
}

inline void expectSameProblem(const dorvqp::Problem& a, const dorvqp::Problem& b) {
    ASSERT_EQ(a.n, b.n);
    ASSERT_EQ(a.m, b.m);
    EXPECT_EQ(dorvqptest::dense(a.A), dorvqptest::dense(b.A));
    EXPECT_EQ(dorvqptest::denseSymmetric(a.P), dorvqptest::denseSymmetric(b.P));
    EXPECT_EQ(a.q, b.q);
    EXPECT_EQ(a.r, b.r);
    EXPECT_EQ(a.maximize, b.maximize);
    expectSameBounds(a.l, b.l, a.m, 0.0);
    expectSameBounds(a.u, b.u, a.m, 0.0);
    expectSameBounds(a.lb, b.lb, a.n, -std::numeric_limits<double>::infinity());
    expectSameBounds(a.ub, b.ub, a.n, std::numeric_limits<double>::infinity());
}

}  // namespace dorvqptest
