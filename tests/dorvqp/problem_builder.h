// Small QPs built in memory for the solver's tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "dorvqp/problem.h"

namespace dorvqptest {

constexpr double inf = 1e20;

struct Entry {
    std::int64_t row, col;
    double value;
};

inline dorvqp::SparseMatrix sparse(std::int64_t rows, std::int64_t cols, const std::vector<Entry>& entries) {
    std::vector<std::int64_t> r, c;
    std::vector<double> v;
    for (const Entry& e : entries) r.push_back(e.row), c.push_back(e.col), v.push_back(e.value);
    return dorvqp::SparseMatrix::fromTriplets(rows, cols, r, c, v);
}

// P by its lower triangle (or any triangle), A by its entries, l <= Ax <= u.
inline dorvqp::Problem makeProblem(std::int64_t n, const std::vector<Entry>& P, const std::vector<Entry>& A,
                                   std::vector<double> q, std::vector<double> l, std::vector<double> u,
                                   double r = 0.0) {
    dorvqp::Problem p;
    p.name = "test";
    p.n = n;
    p.m = static_cast<std::int64_t>(l.size());
    p.P = sparse(n, n, P);
    p.A = sparse(p.m, n, A);
    p.q = std::move(q);
    p.l = std::move(l);
    p.u = std::move(u);
    p.r = r;
    dorvqp::validate(p);
    return p;
}

}  // namespace dorvqptest
