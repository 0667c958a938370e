// Small QPs built in memory for the solver's tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dorvqp/problem.h"
#include "dorvqp/settings.h"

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

// Two rows over 200 variables with coefficients of 1e5..1e6 and sides of
// 3.75e12 and 2.5e12: one rounding unit of either row's terms is 4e-4, far
// above a tolerance of 1e-9 (BOYD1's case, in small). min 1/2 |x|^2.
inline dorvqp::Problem rowsBeyondTheTolerance() {
    constexpr int n = 200;
    std::vector<Entry> P, A;
    std::uint64_t state = 7;
    auto uniform = [&state] {  // the same sequence on every platform
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int j = 0; j < n; ++j) {
        P.push_back({j, j, 1.0});
        A.push_back({0, j, 1e5 + 9e5 * uniform()});
        A.push_back({1, j, 1e5 + 9e5 * uniform()});
    }
    dorvqp::Problem p = makeProblem(n, P, A, std::vector<double>(n, 0.0), {3.75e12, 2.5e12}, {3.75e12, 2.5e12});
    p.name = "rows-beyond-the-tolerance";
    return p;
}

// x1 + x2 = 1 and x0 + x1 <= 10 with x0 free and x1, x2 >= 0, no objective:
// x0's only curvature is what the general row's weight gives it.
inline dorvqp::Problem freeColumnInAGeneralRow() {
    dorvqp::Problem p = makeProblem(3, {}, {{0, 1, 1}, {0, 2, 1}, {1, 0, 1}, {1, 1, 1}}, {0, 0, 0}, {1, -inf}, {1, 10});
    p.lb = {-inf, 0, 0};
    p.ub = {inf, inf, inf};
    return p;
}

// A test name for each form of the KKT system.
inline std::string kktFormName(dorvqp::KktForm form) {
    return form == dorvqp::KktForm::augmented ? "augmented" : form == dorvqp::KktForm::normalEquations ? "normal" : "automatic";
}

}  // namespace dorvqptest
