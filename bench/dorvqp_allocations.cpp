// Heap allocations per interior-point iteration in the steady state. The
// solver's interrupt callback, polled once per iteration, samples the
// counters: C++ allocations (operator new) by the shared object that asked
// for them (the solver libdorvqp, the library libdorvutil, the stand-in host
// libdorvhost with its factor object), and every malloc of the process
// (MUMPS's own workspace included). Prints per problem the counts of the
// middle iterations (the first few set up the workspace, the last ones run
// the end game).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "caller_counts.h"
#include "dorvqp/io.h"
#include "dorvqp/solve.h"

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

namespace {
std::atomic<unsigned long long> mallocCount{0};
}  // namespace

extern "C" void* malloc(std::size_t size) {
    mallocCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
    mallocCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, std::size_t size) {
    mallocCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}

namespace {

using namespace callercounts;

struct Sample {
    unsigned long long news[callers], mallocs;
};

void measure(const std::string& root, const std::string& name) {
    dorvqp::Problem problem;
    try {
        problem = dorvqp::readProblemDirectory(root + "/" + name);
    } catch (const std::exception& e) {
        std::printf("%-10s skipped: %s\n", name.c_str(), e.what());
        return;
    }
    std::vector<Sample> samples;
    samples.reserve(1000);
    dorvqp::Settings settings;
    settings.interrupt = [&] {
        Sample sample{};
        for (int c = 0; c < callers; ++c) sample.news[c] = newCount[c].load();
        sample.mallocs = mallocCount.load();
        samples.push_back(sample);
        return false;
    };
    const dorvqp::Result result = dorvqp::solve(problem, settings);
    // Consecutive polls one iteration apart: the middle half of the run.
    const std::size_t from = samples.size() / 4, to = samples.size() * 3 / 4;
    double news[callers] = {}, mallocs = 0;
    for (std::size_t k = from + 1; k <= to; ++k) {
        for (int c = 0; c < callers; ++c) news[c] += static_cast<double>(samples[k].news[c] - samples[k - 1].news[c]);
        mallocs += static_cast<double>(samples[k].mallocs - samples[k - 1].mallocs);
    }
    const double steps = to > from ? static_cast<double>(to - from) : 1.0;
    std::printf("%-10s %-10s iters %3d  per iteration: new by solver %5.1f library %5.1f host %6.1f other %5.1f"
                "  malloc %7.1f\n",
                name.c_str(), dorvqp::statusName(result.status), result.iterations, news[solverLib] / steps,
                news[libraryLib] / steps, news[hostLib] / steps, news[otherCaller] / steps, mallocs / steps);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : "../shared/data/qp";
    std::vector<std::string> names = {"CVXQP2_M", "QSHIP08L", "AUG2DC", "CONT-050", "LISWET1", "QPCBLEND"};
    if (argc > 2) names.assign(argv + 2, argv + argc);
    for (const auto& name : names) measure(root, name);
    return 0;
}
