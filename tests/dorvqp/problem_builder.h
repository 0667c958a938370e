// Small QPs built in memory for the solver's tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "problem.h"

namespace dorvqptest {

constexpr double inf = 1e20;

struct Entry {
    std::int64_t row, col;
    double value;
};

inline mmio::Coordinate coordinate(std::int64_t rows, std::int64_t cols, const std::vector<Entry>& entries,
                                   bool symmetric) {
    mmio::Coordinate c;
    c.rows = rows;
    c.cols = cols;
    c.symmetric = symmetric;
    for (const Entry& e : entries) {
        c.row.push_back(e.row);
        c.col.push_back(e.col);
        c.value.push_back(e.value);
    }
    return c;
}

inline dorvqp::Problem makeProblem(std::int64_t n, const std::vector<Entry>& P, const std::vector<Entry>& A,
                                   std::vector<double> q, std::vector<double> l, std::vector<double> u,
                                   double r = 0.0) {
    dorvqp::Problem p;
    p.name = "test";
    p.n = n;
    p.m = static_cast<std::int64_t>(l.size());
    p.P = coordinate(n, n, P, true);
    p.A = coordinate(p.m, n, A, false);
    p.q = std::move(q);
    p.l = std::move(l);
    p.u = std::move(u);
    p.r = r;
    dorvqp::validateProblem(p);
    return p;
}

}  // namespace dorvqptest
