// Heap allocations per interior-point iteration in the steady state. The
// solver's interrupt callback, polled once per iteration, samples two
// counters: C++ allocations (operator new, the solver's and the library's
// own) and every malloc of the process (MUMPS's factorisation workspace
// included, which the factor object does not control). Prints per problem
// the counts of the middle iterations (the first few set up the workspace,
// the last ones run the end game).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "dorvqp/io.h"
#include "dorvqp/solve.h"

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

namespace {
std::atomic<unsigned long long> newCount{0}, mallocCount{0};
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
void* counted(std::size_t size) {
    newCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Sample {
    unsigned long long news, mallocs;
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
        samples.push_back({newCount.load(), mallocCount.load()});
        return false;
    };
    const dorvqp::Result result = dorvqp::solve(problem, settings);
    // Consecutive polls one iteration apart: the middle half of the run.
    const std::size_t from = samples.size() / 4, to = samples.size() * 3 / 4;
    unsigned long long news = 0, mallocs = 0, worstNew = 0;
    for (std::size_t k = from + 1; k <= to; ++k) {
        const unsigned long long dn = samples[k].news - samples[k - 1].news;
        news += dn;
        mallocs += samples[k].mallocs - samples[k - 1].mallocs;
        worstNew = std::max(worstNew, dn);
    }
    const double steps = to > from ? static_cast<double>(to - from) : 1.0;
    std::printf("%-10s %-12s iters %3d  polls %3zu  per iteration: new %6.1f (worst %llu)  malloc %8.1f\n",
                name.c_str(), dorvqp::statusName(result.status), result.iterations, samples.size(), news / steps,
                worstNew, mallocs / steps);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : "../shared/data/qp";
    std::vector<std::string> names = {"CVXQP2_M", "QSHIP08L", "AUG2DC", "CONT-050", "LISWET1", "QPCBLEND"};
    if (argc > 2) names.assign(argv + 2, argv + argc);
    for (const auto& name : names) measure(root, name);
    return 0;
}
