// The time to read an MPS file (decompressing and parsing it), the median
// of five reads in the same process. It uses the public reader only, so it
// builds against an older library too, for a side-by-side comparison.
//
//   bench_dorvqp_read_mps [FILE ...]
//
// FILE is an MPS file, gzip or plain (default: every file of
// ../shared/data/lp/kennington). Prints one line per file, then the sums.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dorvqp/dorvqp.h"

namespace {

template <class F>
double medianSeconds(F&& run) {
    std::vector<double> t;
    for (int k = 0; k < 5; ++k) {
        const auto start = std::chrono::steady_clock::now();
        run();
        t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return t[2];
}

std::vector<std::string> defaultFiles() {
    std::vector<std::string> files;
    const std::filesystem::path root = "../shared/data/lp/kennington";
    if (!std::filesystem::is_directory(root)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (entry.path().extension() == ".gz") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files(argv + 1, argv + argc);
    if (files.empty()) files = defaultFiles();
    double total = 0.0;
    std::printf("%-40s %10s %10s\n", "file", "entries", "read s");
    for (const std::string& file : files) {
        dorvqp::Problem problem;
        const double read = medianSeconds([&] { problem = dorvqp::readMps(file); });
        std::printf("%-40s %10lld %10.4f\n", std::filesystem::path(file).filename().c_str(),
                    static_cast<long long>(problem.A.nonzeros()), read);
        total += read;
    }
    std::printf("%-40s %10s %10.4f\n", "sum", "", total);
    return 0;
}
