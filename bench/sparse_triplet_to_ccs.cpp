// tripletToCCS against Eigen's setFromTriplets on the largest matrices of
// ../shared/data, side by side in one run. Prints, per matrix, the ratio of
// Eigen's median time to ours (above 1 means tripletToCCS is faster).
#include <benchmark/benchmark.h>

#include <Eigen/SparseCore>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "dorvutil/sparse.h"
#include "hxarray.h"
#include "mmio.h"

namespace {

// Holds one matrix in both input forms. load fills eigenTriplets from triplets entry by entry, so
// both benchmarks read the same entries in the same order.
struct Problem {
    std::string name;
    mmio::Coordinate triplets;   // zero-based, column-major
    std::vector<Eigen::Triplet<double, std::int64_t>> eigenTriplets;
};

Problem load(const std::string& name, const std::string& path) {
    Problem p{name, mmio::readCoordinate(path), {}};
    // Expansion comes before the sort, so that mirrored entries end up in column order too.
    if (p.triplets.symmetric) p.triplets = mmio::expandSymmetric(p.triplets);
    mmio::sortColumnMajor(p.triplets);
    const mmio::Coordinate& t = p.triplets;
    p.eigenTriplets.reserve(t.value.size());
    for (std::size_t k = 0; k < t.value.size(); ++k) p.eigenTriplets.emplace_back(t.row[k], t.col[k], t.value[k]);
    return p;
}

void ours(benchmark::State& state, const Problem* p) {
    const mmio::Coordinate& t = p->triplets;
    for (auto _ : state) {
        // Creation and destruction both sit inside the timed loop, as the construction and
        // destruction of m do in eigen, so each side pays for its memory. The column count goes in
        // before the row count.
        hxArray* a = tripletToCCS(t.row.data(), t.col.data(), t.value.data(), t.value.size(),
                                  static_cast<std::uint64_t>(t.cols), static_cast<std::uint64_t>(t.rows), true);
        benchmark::DoNotOptimize(hxGetPr(a));
        hxDestroyArray(a);
    }
    // Items are matrix entries, so the reported rate is entries per second.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(t.value.size()));
}

void eigen(benchmark::State& state, const Problem* p) {
    for (auto _ : state) {
        // Built afresh in each iteration, so no storage is reused from the one before; here rows
        // come first.
        Eigen::SparseMatrix<double, Eigen::ColMajor, std::int64_t> m(p->triplets.rows, p->triplets.cols);
        m.setFromTriplets(p->eigenTriplets.begin(), p->eigenTriplets.end());
        benchmark::DoNotOptimize(m.valuePtr());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(p->triplets.value.size()));
}

// Collects the median of every benchmark and prints the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<std::string> names) : names_(std::move(names)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Other aggregates are passed over. The key is the registered name without the repetition
        // suffix, such as tripletToCCS/BOYD1, which is what Finalize looks up.
        for (const Run& r : runs)
            if (r.aggregate_name == "median") median_[r.run_name.function_name] = r.GetAdjustedRealTime();
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const std::string& name : names_) {
            const auto a = median_.find("tripletToCCS/" + name), b = median_.find("EigenSetFromTriplets/" + name);
            // A benchmark filter on the command line can leave either side without a median; such
            // a matrix gets no ratio line.
            if (a == median_.end() || b == median_.end()) continue;
            // Both times are in microseconds, so the unit cancels: 300 for Eigen over 150 for ours
            // prints 2.00x.
            std::printf("ratio Eigen setFromTriplets / tripletToCCS on %s: %.2fx\n", name.c_str(),
                        b->second / a->second);
        }
    }

private:
    // Kept beside the map so that the ratios print in the order of files, not alphabetically.
    std::vector<std::string> names_;
    std::map<std::string, double> median_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string data = "../shared/data";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"BOYD1", data + "/qp/BOYD1/A.mtx"},
        {"CONT-300", data + "/qp/CONT-300/A.mtx"},
        {"BOYD2", data + "/qp/BOYD2/A.mtx"},
        {"CONT-201-qd", data + "/kkt/CONT-201-qd.mtx"},
    };
    std::vector<Problem> problems;
    std::vector<std::string> names;
    try {
        for (const auto& [name, path] : files) {
            problems.push_back(load(name, path));
            names.push_back(name);
        }
    } catch (const mmio::Error& e) {
        std::fprintf(stderr, "cannot read the benchmark matrices (run from the project root): %s\n", e.what());
        return 1;
    }
    // Registration starts only once problems is full: each benchmark keeps the address of its
    // Problem, which a later push_back could move. The vector must also outlive
    // RunSpecifiedBenchmarks.
    for (const Problem& p : problems) {
        for (auto [label, body] : {std::pair{"tripletToCCS/", &ours}, std::pair{"EigenSetFromTriplets/", &eigen}})
            benchmark::RegisterBenchmark((label + p.name).c_str(), body, &p)
                ->Unit(benchmark::kMicrosecond)
                ->Repetitions(7)
                ->DisplayAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(names);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
