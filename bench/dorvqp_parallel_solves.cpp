// Independent solves on threads against the same solves one after another,
// in the same run: wall-clock ratio, and every thread's result checked bit
// for bit against the sequential one.
//
//   bench_dorvqp_parallel_solves [--rounds R] [--threads T] [PROBLEM ...]
//
// PROBLEMs are problem directories or MPS files (default: eight problems of
// ../shared/data/qp of 0.1 to 1 s each). Each round solves them in sequence,
// then all at once, one thread each: the threads' wall time cannot fall below
// the longest solve, so the bound sum/longest is printed beside the ratio.
// Then, per problem, T solves of it in sequence against T threads solving it
// at once (T = 8 by default), where the bound is T. Run it with
// OPENBLAS_NUM_THREADS=1, and under taskset to fix the cores it may use.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dorvqp/dorvqp.h"

namespace {

const char* const kDefaultProblems[] = {"AUG3DCQP", "CONT-050", "STCQP2", "YAO",
                                        "QSHIP12L", "LISWET1",  "AUG2DCQP", "POWELL20"};

// CPU seconds of the whole process so far (every thread, user and system).
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool sameResult(const dorvqp::Result& a, const dorvqp::Result& b) {
    return a.status == b.status && a.iterations == b.iterations && sameBits(a.x, b.x) && sameBits(a.y, b.y) &&
           sameBits(a.z, b.z);
}

}  // namespace

// Solves every problem of the list on a thread of its own, all at once.
std::vector<dorvqp::Result> solveAtOnce(const std::vector<const dorvqp::Problem*>& list,
                                        const dorvqp::Settings& settings) {
    std::vector<dorvqp::Result> results(list.size());
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < list.size(); ++k)
        threads.emplace_back([&, k] { results[k] = dorvqp::solve(*list[k], settings); });
    for (std::thread& t : threads) t.join();
    return results;
}

int main(int argc, char** argv) {
    int rounds = 3, copies = 8;
    std::vector<std::string> paths;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--rounds") == 0 && k + 1 < argc) rounds = std::atoi(argv[++k]);
        else if (std::strcmp(argv[k], "--threads") == 0 && k + 1 < argc) copies = std::atoi(argv[++k]);
        else paths.push_back(argv[k]);
    }
    if (paths.empty())
        for (const char* name : kDefaultProblems) paths.push_back(std::string("../shared/data/qp/") + name);
    std::vector<dorvqp::Problem> problems;
    for (const std::string& path : paths) problems.push_back(dorvqp::readProblem(path));
    dorvqp::Settings settings;
    settings.verbosity = 0;

    std::printf("%zu problems, %u hardware threads\n", problems.size(), std::thread::hardware_concurrency());
    std::vector<dorvqp::Result> alone(problems.size()), together(problems.size());
    bool allSame = true;
    for (int round = 1; round <= rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        std::vector<double> each(problems.size());
        for (std::size_t k = 0; k < problems.size(); ++k) {
            auto one = std::chrono::steady_clock::now();
            alone[k] = dorvqp::solve(problems[k], settings);
            each[k] = secondsSince(one);
        }
        const double sequential = secondsSince(start);
        std::vector<const dorvqp::Problem*> list;
        for (const dorvqp::Problem& p : problems) list.push_back(&p);
        start = std::chrono::steady_clock::now();
        together = solveAtOnce(list, settings);
        const double parallel = secondsSince(start);
        std::size_t same = 0;
        for (std::size_t k = 0; k < problems.size(); ++k) same += sameResult(alone[k], together[k]);
        allSame = allSame && same == problems.size();
        double longest = 0.0;
        for (double t : each) longest = std::max(longest, t);
        std::printf("round %d: sequence %.3f s, threads %.3f s, speed-up x%.2f (bound x%.2f), identical %zu/%zu\n",
                    round, sequential, parallel, sequential / parallel, sequential / longest, same,
                    problems.size());
        if (round == 1)
            for (std::size_t k = 0; k < problems.size(); ++k)
                std::printf("  %-40s %-10s %.3f s\n", paths[k].c_str(), dorvqp::statusName(alone[k].status),
                            each[k]);
    }
    std::printf("each problem %d times: in sequence, then on %d threads at once\n", copies, copies);
    for (std::size_t k = 0; k < problems.size(); ++k) {
        auto start = std::chrono::steady_clock::now();
        double cpu = processCpuSeconds();
        for (int c = 0; c < copies; ++c) alone[k] = dorvqp::solve(problems[k], settings);
        const double sequential = secondsSince(start), sequentialCpu = processCpuSeconds() - cpu;
        start = std::chrono::steady_clock::now();
        cpu = processCpuSeconds();
        const std::vector<dorvqp::Result> results =
            solveAtOnce(std::vector<const dorvqp::Problem*>(static_cast<std::size_t>(copies), &problems[k]), settings);
        const double parallel = secondsSince(start), parallelCpu = processCpuSeconds() - cpu;
        std::size_t same = 0;
        for (const dorvqp::Result& r : results) same += sameResult(alone[k], r);
        allSame = allSame && same == results.size();
        // CPU time above the sequence's is work the threads slow each other
        // by (memory, caches); wall time above CPU/threads is waiting.
        std::printf("  %-28s sequence %.3f s, threads %.3f s, speed-up x%.2f; CPU x%.2f; identical %zu/%d\n",
                    paths[k].c_str(), sequential, parallel, sequential / parallel, parallelCpu / sequentialCpu, same,
                    copies);
    }
    return allSame ? 0 : 1;
}
