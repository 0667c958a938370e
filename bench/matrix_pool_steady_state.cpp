// Steady-state use of the workspace pool: each iteration is one host call that
// forms the same products, differences and rows, as a solver does per
// iteration. Prints, per iteration, the host arrays created and the pool
// entries added; after a short warm-up no entry is added and the only arrays
// created are the three each sparse row makes by design (index, the host's
// row and the copy's duplicate, all freed by the call's clean-up).
#include <cstdio>
#include <vector>

#include "dorvhost/host.h"
#include "dorvutil/matrix.h"
#include "hxarray.h"

namespace {

using Matrix = OPTMatrix<double>;

constexpr std::uint64_t m = 60, n = 40, k = 25;

hxArray* filledDense(std::uint64_t rows, std::uint64_t cols) {
    hxArray* a = hxCreateNumericMatrix_730(rows, cols, hxDOUBLE_CLASS, hxREAL);
    for (std::uint64_t i = 0; i < rows * cols; ++i) hxGetPr(a)[i] = 1.0 / static_cast<double>(i + 1);
    return a;
}

// A banded m-by-n sparse matrix: column j holds rows j and j + 1.
hxArray* bandedSparse() {
    hxArray* a = hxCreateSparse_730(m, n, 2 * n, hxREAL);
    hxIndex* jc = hxGetJc(a);
    hxIndex next = 0;
    for (std::uint64_t j = 0; j < n; ++j) {
        jc[j] = next;
        for (std::uint64_t i = j; i < j + 2 && i < m; ++i) {
            hxGetIr(a)[next] = static_cast<hxIndex>(i);
            hxGetPr(a)[next] = 1.0 + static_cast<double>(i);
            ++next;
        }
    }
    jc[n] = next;
    return a;
}

struct Step {
    std::uint64_t arraysCreated;
    std::uint64_t entriesAdded;
};

}  // namespace

int main() {
    ArrayHolder denseA(filledDense(m, n)), denseB(filledDense(n, k)), column(filledDense(n, 1)),
        rhs(filledDense(m, 1)), sparseS(bandedSparse());
    const Matrix A(denseA.get()), B(denseB.get()), x(column.get()), b(rhs.get()), S(sparseS.get());

    constexpr int iterations = 2000;
    std::vector<Step> steps;
    for (int it = 0; it < iterations; ++it) {
        const std::uint64_t created = dorvhost::counters().arraysCreated;
        const std::uint64_t entries = MatrixPool::instance()->getEntryCount();
        {
            dorvhost::HostScope call;
            const Matrix Ax = A * x;              // dense matrix-vector
            const Matrix AB = A * B;              // dense matrix-matrix
            const Matrix Sx = S * x;              // sparse matrix-vector
            const Matrix residual = Ax - b;       // differences
            const Matrix sparseResidual = Sx - b;
            const Matrix row = A.getRow(static_cast<std::uint64_t>(it) % m);   // dense row
            const Matrix sparseRow = S.getRow(static_cast<std::uint64_t>(it) % m);
            const Matrix rowProduct = row * B;    // 1-by-k
        }
        steps.push_back({dorvhost::counters().arraysCreated - created,
                         MatrixPool::instance()->getEntryCount() - entries});
    }

    std::printf("iteration  arrays created  pool entries added\n");
    int lastGrowth = -1;
    for (int it = 0; it < iterations; ++it)
        if (steps[static_cast<std::size_t>(it)].entriesAdded) lastGrowth = it;
    for (int it = 0; it < 8 || it <= lastGrowth; ++it)
        std::printf("%9d  %14llu  %18llu\n", it, static_cast<unsigned long long>(steps[static_cast<std::size_t>(it)].arraysCreated),
                    static_cast<unsigned long long>(steps[static_cast<std::size_t>(it)].entriesAdded));
    const int from = lastGrowth + 1;
    std::uint64_t arrays = 0;
    for (int it = from; it < iterations; ++it) arrays += steps[static_cast<std::size_t>(it)].arraysCreated;
    std::printf("last entry added at iteration %d; pool holds %llu entries\n", lastGrowth,
                static_cast<unsigned long long>(MatrixPool::instance()->getEntryCount()));
    std::printf("iterations %d to %d: %.2f host arrays created per iteration (3 by design: one sparse row)\n",
                from, iterations - 1, static_cast<double>(arrays) / (iterations - from));
    return 0;
}
