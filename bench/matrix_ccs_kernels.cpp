// ccsTimesVector and ccsTransposeTimesVector against Eigen's SparseMatrix
// products on the larger KKT matrices and constraint matrices of
// ../shared/data, side by side in one run. Ratio = Eigen time / ours (above 1
// means the library's kernel is faster). Eigen runs twice: as a
// SparseMatrix<double> of its own (32-bit indices), and mapped over the very
// arrays the kernel reads (64-bit indices, as host arrays carry them), which
// compares the loops alone. Where arrays land in physical memory moves these
// small, cache-resident products by up to 2x from one process to the next, so
// each ratio is the median over trials with freshly allocated arrays.
#include <benchmark/benchmark.h>

#include <Eigen/SparseCore>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dorvutil/matrix.h"
#include "matrix_timing.h"
#include "mmio.h"

namespace {

namespace fs = std::filesystem;

const char* const dataDir = "../shared/data";

// The larger files of both sets; copies of one matrix under several problem
// names (same size in bytes) are measured once.
std::vector<fs::path> largerMatrices() {
    std::vector<fs::path> files;
    std::set<std::uintmax_t> seenSizes;
    const auto consider = [&](const fs::path& p, std::uintmax_t minBytes) {
        const std::uintmax_t bytes = fs::file_size(p);
        if (bytes >= minBytes && seenSizes.insert(bytes).second) files.push_back(p);
    };
    for (const auto& e : fs::directory_iterator(fs::path(dataDir) / "kkt")) consider(e.path(), 1200000);
    for (const auto& e : fs::directory_iterator(fs::path(dataDir) / "qp"))
        if (fs::exists(e.path() / "A.mtx")) consider(e.path() / "A.mtx", 750000);
    std::sort(files.begin(), files.end());
    return files;
}

struct Csc {
    std::uint64_t m = 0, n = 0;
    std::vector<std::uint64_t> jc, ir;
    std::vector<double> pr;
};

Csc load(const fs::path& path) {
    mmio::Coordinate t = mmio::readCoordinate(path.string());
    if (t.symmetric) t = mmio::expandSymmetric(t);
    mmio::sortColumnMajor(t);
    Csc a;
    a.m = static_cast<std::uint64_t>(t.rows);
    a.n = static_cast<std::uint64_t>(t.cols);
    a.jc.assign(a.n + 1, 0);
    for (std::int64_t c : t.col) ++a.jc[static_cast<std::uint64_t>(c) + 1];
    for (std::uint64_t j = 0; j < a.n; ++j) a.jc[j + 1] += a.jc[j];
    a.ir.assign(t.row.begin(), t.row.end());
    a.pr = t.value;
    return a;
}

template <typename Index>
Eigen::SparseMatrix<double, Eigen::ColMajor, Index> toEigen(const Csc& a) {
    std::vector<Eigen::Triplet<double, Index>> triplets;
    for (std::uint64_t j = 0; j < a.n; ++j)
        for (std::uint64_t k = a.jc[j]; k < a.jc[j + 1]; ++k)
            triplets.emplace_back(static_cast<Index>(a.ir[k]), static_cast<Index>(j), a.pr[k]);
    Eigen::SparseMatrix<double, Eigen::ColMajor, Index> e(static_cast<Index>(a.m), static_cast<Index>(a.n));
    e.setFromTriplets(triplets.begin(), triplets.end());
    return e;
}

// One trial: fresh copies of every array the two sides read or write.
struct Trial {
    explicit Trial(const Csc& a)
        : csc(a),
          eigen32(toEigen<int>(a)),
          eigen64(static_cast<Eigen::Index>(a.m), static_cast<Eigen::Index>(a.n),
                  static_cast<Eigen::Index>(a.pr.size()), reinterpret_cast<const std::int64_t*>(csc.jc.data()),
                  reinterpret_cast<const std::int64_t*>(csc.ir.data()), csc.pr.data()),
          xn(Eigen::VectorXd::LinSpaced(static_cast<Eigen::Index>(a.n), -1, 1)),
          xm(Eigen::VectorXd::LinSpaced(static_cast<Eigen::Index>(a.m), 2, -1)),
          y(static_cast<Eigen::Index>(a.m)),
          yt(static_cast<Eigen::Index>(a.n)) {}

    Csc csc;
    Eigen::SparseMatrix<double, Eigen::ColMajor, int> eigen32;
    Eigen::Map<const Eigen::SparseMatrix<double, Eigen::ColMajor, std::int64_t>> eigen64;
    Eigen::VectorXd xn, xm, y, yt;
};

struct Ratios {
    double plain32, plain64, transposed32, transposed64;
};

Ratios measure(Trial& t) {
    const Csc& a = t.csc;
    const auto plain = [&] {
        ccsTimesVector(t.y.data(), a.pr.data(), a.ir.data(), a.jc.data(), a.m, a.n, t.xn.data());
        benchmark::ClobberMemory();
    };
    const auto transposed = [&] {
        ccsTransposeTimesVector(t.yt.data(), a.pr.data(), a.ir.data(), a.jc.data(), a.m, a.n, t.xm.data());
        benchmark::ClobberMemory();
    };
    const auto ratio = [](auto ours, auto theirs) {
        const dorvbench::BestTimes times = dorvbench::interleavedBest(ours, theirs, 31);
        return times.second / times.first;
    };
    Ratios r;
    r.plain32 = ratio(plain, [&] { t.y.noalias() = t.eigen32 * t.xn; benchmark::ClobberMemory(); });
    r.plain64 = ratio(plain, [&] { t.y.noalias() = t.eigen64 * t.xn; benchmark::ClobberMemory(); });
    r.transposed32 = ratio(transposed, [&] {
        t.yt.noalias() = t.eigen32.transpose() * t.xm;
        benchmark::ClobberMemory();
    });
    r.transposed64 = ratio(transposed, [&] {
        t.yt.noalias() = t.eigen64.transpose() * t.xm;
        benchmark::ClobberMemory();
    });
    return r;
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

}  // namespace

// An optional argument keeps only the files whose path contains it.
int main(int argc, char** argv) {
    const std::string filter = argc > 1 ? argv[1] : "";
    if (!fs::is_directory(dataDir)) {
        std::printf("no %s: nothing to measure\n", dataDir);
        return 0;
    }
    constexpr int trials = 7;
    std::printf("%-24s %8s %9s | %11s %11s | %11s %11s\n", "matrix", "n", "nnz", "A*x own32",
                "A*x map64", "A'*x own32", "A'*x map64");
    for (const fs::path& path : largerMatrices()) {
        if (path.string().find(filter) == std::string::npos) continue;
        const Csc a = load(path);
        std::vector<double> p32, p64, t32, t64;
        for (int k = 0; k < trials; ++k) {
            Trial trial(a);
            const Ratios r = measure(trial);
            p32.push_back(r.plain32);
            p64.push_back(r.plain64);
            t32.push_back(r.transposed32);
            t64.push_back(r.transposed64);
        }
        const std::string name = path.parent_path().filename().string() == "kkt"
                                     ? path.filename().string()
                                     : path.parent_path().filename().string() + "/A.mtx";
        std::printf("%-24s %8llu %9llu | %10.2fx %10.2fx | %10.2fx %10.2fx\n", name.c_str(),
                    static_cast<unsigned long long>(a.n), static_cast<unsigned long long>(a.pr.size()),
                    median(p32), median(p64), median(t32), median(t64));
        std::fflush(stdout);
    }
    std::printf("ratio = Eigen time / library kernel time: best of 31 interleaved rounds, median of %d trials\n",
                trials);
    return 0;
}
