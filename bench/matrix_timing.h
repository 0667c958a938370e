// Side-by-side timing for the matrix benchmarks: two operations run in
// alternating rounds, so load changes on a shared machine hit both alike.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace dorvbench {

struct BestTimes {
    double first;    // seconds per call
    double second;
};

template <typename F>
double secondsFor(F& f, std::int64_t reps) {
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t r = 0; r < reps; ++r) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best time per call of `first` and `second` over `rounds` alternating rounds;
// each round runs enough calls to last about `roundSeconds`. The best round is
// the one least disturbed by other work on the machine: many short rounds and
// the minimum give steadier ratios there than a median does.
template <typename F, typename G>
BestTimes interleavedBest(F first, G second, int rounds = 101, double roundSeconds = 1e-3) {
    std::int64_t reps = 1;
    while (secondsFor(first, reps) < roundSeconds && reps < (std::int64_t{1} << 30)) reps *= 2;
    std::vector<double> a, b;
    for (int r = 0; r < rounds; ++r) {
        // Swap the order every round: neither side always runs on a warm cache.
        if (r % 2 == 0) {
            a.push_back(secondsFor(first, reps) / static_cast<double>(reps));
            b.push_back(secondsFor(second, reps) / static_cast<double>(reps));
        } else {
            b.push_back(secondsFor(second, reps) / static_cast<double>(reps));
            a.push_back(secondsFor(first, reps) / static_cast<double>(reps));
        }
    }
    return {*std::min_element(a.begin(), a.end()), *std::min_element(b.begin(), b.end())};
}

}  // namespace dorvbench
