// Dense operator* against cblas_dgemm called directly on the same operands,
// side by side in one run. operator* adds the pool search, the host call's
// checks and the copy of the pooled result; the ratio dgemm / operator* shows
// what that costs (1.0 = nothing), and on small shapes the difference of the
// two times is the fixed overhead per product. One BLAS thread on both sides.
#include <cblas.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "dorvhost/host.h"
#include "dorvutil/matrix.h"
#include "hxarray.h"
#include "matrix_timing.h"

namespace {

using Matrix = OPTMatrix<double>;

Matrix randomMatrix(std::uint64_t rows, std::uint64_t cols, std::mt19937& random) {
    Matrix m(rows, cols, false);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (std::uint64_t k = 0; k < rows * cols; ++k) m.getRealValues()[k] = value(random);
    return m;
}

}  // namespace

int main() {
    openblas_set_num_threads(1);
    std::mt19937 random(7);
    std::printf("%-12s %14s %14s %12s %14s\n", "shape", "operator* ns", "dgemm ns", "ratio", "overhead ns");
    for (const int n : {2, 4, 8, 16, 32, 64, 128, 200, 300, 500, 800}) {
        const auto size = static_cast<std::uint64_t>(n);
        const Matrix A = randomMatrix(size, size, random);
        const Matrix B = randomMatrix(size, size, random);
        std::vector<double> C(size * size);
        const auto product = [&] {
            const Matrix P = A * B;
            benchmark::DoNotOptimize(P.getRealValues());
        };
        const auto direct = [&] {
            cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0, A.getRealValues(), n,
                        B.getRealValues(), n, 0.0, C.data(), n);
            benchmark::ClobberMemory();
        };
        const dorvbench::BestTimes t = dorvbench::interleavedBest(product, direct, n >= 300 ? 21 : 101);
        std::printf("%4dx%-7d %14.0f %14.0f %11.2fx %14.0f\n", n, n, t.first * 1e9, t.second * 1e9,
                    t.second / t.first, (t.first - t.second) * 1e9);
        std::fflush(stdout);
    }
    std::printf("ratio = dgemm time / operator* time, best of interleaved rounds\n");
    return 0;
}
