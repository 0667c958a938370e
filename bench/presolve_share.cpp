// The presolve's time against the whole solve's, in the same run: for each
// problem the median of five presolves (dorvqp's own, internal) and one
// solve with presolve, with what the presolve removed.
//
//   bench_presolve_share [PROBLEM ...]
//
// PROBLEM is a problem directory, an MPS file, or knapsack:N (maximise r'x
// subject to sum x <= N/10, 0 <= x <= 1: one row of N entries, whose
// column singletons a presolve must not visit N^2 times) (default: every
// problem directory of ../shared/data/qp). Prints one line per problem, then the
// largest and the median share and the sums; each solve stops at 60 s.
// Run it with OPENBLAS_NUM_THREADS=1.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dorvqp/dorvqp.h"
#include "presolve.h"
#include "run_control.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::string> defaultProblems() {
    std::vector<std::string> dirs;
    const std::filesystem::path root = "../shared/data/qp";
    if (!std::filesystem::is_directory(root)) return dirs;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (entry.is_directory()) dirs.push_back(entry.path().string());
    std::sort(dirs.begin(), dirs.end());
    return dirs;
}

// The fractional knapsack of n columns, r from a fixed linear congruential
// sequence.
dorvqp::Problem knapsack(std::int64_t n) {
    dorvqp::Problem p;
    p.name = "knapsack";
    p.n = n;
    p.m = 1;
    std::vector<std::int64_t> rows(n, 0), cols(n);
    std::vector<double> ones(n, 1.0);
    std::uint64_t state = 1;
    for (std::int64_t j = 0; j < n; ++j) {
        cols[j] = j;
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        p.q.push_back(-static_cast<double>(state >> 11) / 9007199254740992.0);
    }
    p.P = dorvqp::SparseMatrix::fromTriplets(n, n, {}, {}, {});
    p.A = dorvqp::SparseMatrix::fromTriplets(1, n, rows, cols, ones);
    p.l = {-HUGE_VAL};
    p.u = {static_cast<double>(n) / 10.0};
    p.lb.assign(n, 0.0);
    p.ub.assign(n, 1.0);
    return p;
}

dorvqp::Problem problemOf(const std::string& spec) {
    const std::string prefix = "knapsack:";
    if (spec.compare(0, prefix.size(), prefix) == 0) return knapsack(std::stoll(spec.substr(prefix.size())));
    return dorvqp::readProblem(spec);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> problems(argv + 1, argv + argc);
    if (problems.empty()) problems = defaultProblems();
    dorvqp::Settings settings;
    settings.verbosity = 0;
    settings.timeLimit = 60.0;  // as the comparisons on ../shared/data/qp
    std::vector<double> shares;
    double presolveSum = 0.0, solveSum = 0.0;
    std::printf("%-12s %21s %21s %10s %10s %7s\n", "problem", "rows, cols before", "rows, cols after", "presolve_s",
                "solve_s", "share");
    for (const std::string& path : problems) {
        const dorvqp::Problem p = problemOf(path);
        std::vector<double> times;
        std::int64_t rows = 0, cols = 0;
        for (int k = 0; k < 5; ++k) {
            const dorvqp::RunControl control(settings);
            const auto start = std::chrono::steady_clock::now();
            const dorvqp::Presolved pre = dorvqp::presolve(p, control);
            times.push_back(secondsSince(start));
            rows = pre.reduced.m, cols = pre.reduced.n;
        }
        std::sort(times.begin(), times.end());
        const double presolve = times[times.size() / 2];
        const auto start = std::chrono::steady_clock::now();
        const dorvqp::Result r = dorvqp::solve(p, settings);
        const double solve = secondsSince(start);
        shares.push_back(presolve / solve);
        presolveSum += presolve;
        solveSum += solve;
        std::printf("%-12s %10lld %10lld %10lld %10lld %10.4f %10.3f %7.4f %s\n", p.name.c_str(),
                    static_cast<long long>(p.m), static_cast<long long>(p.n), static_cast<long long>(rows),
                    static_cast<long long>(cols), presolve, solve, presolve / solve, dorvqp::statusName(r.status));
        std::fflush(stdout);
    }
    if (shares.empty()) return 0;
    std::sort(shares.begin(), shares.end());
    std::printf("shares of the solve: largest %.4f, median %.4f; presolve %.3f s of %.3f s over %zu problems\n",
                shares.back(), shares[shares.size() / 2], presolveSum, solveSum, shares.size());
    return 0;
}
