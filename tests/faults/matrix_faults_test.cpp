// Allocation faults in a loop of pooled arithmetic: dense and sparse products,
// differences, rows and assignment. After every failure the loop must give its
// first result again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dorvhost/host.h"
#include "dorvutil/matrix.h"
#include "fault_sweep.h"
#include "hxarray.h"

namespace {

std::uint64_t poolEntries() { return MatrixPool::instance()->getEntryCount(); }

// 4-by-3 sparse matrix with entries in columns 0 and 2 only.
hxArray* makeSparse() {
    hxArray* s = hxCreateSparse_730(4, 3, 3, hxREAL);
    const double pr[] = {2.0, -1.0, 5.0};
    const hxIndex ir[] = {0, 3, 1}, jc[] = {0, 2, 2, 3};
    for (int k = 0; k < 3; ++k) hxGetPr(s)[k] = pr[k], hxGetIr(s)[k] = ir[k];
    for (int k = 0; k < 4; ++k) hxGetJc(s)[k] = jc[k];
    return s;
}

void append(std::vector<double>& out, const OPTMatrix<double>& m) {
    for (std::uint64_t j = 0; j < m.cols(); ++j)
        for (std::uint64_t i = 0; i < m.rows(); ++i) out.push_back(m(i, j));
}

TEST(MatrixFaults, PooledArithmeticLoop) {
    dorvhost::HostScope outer;
    OPTMatrix<double> A(4, 3, false), x(3, 1, false), b(4, 1, false);
    for (std::uint64_t k = 0; k < 12; ++k) A.getRealValues()[k] = 0.5 * k - 2;
    for (std::uint64_t k = 0; k < 3; ++k) x.getRealValues()[k] = 1.0 + k;
    for (std::uint64_t k = 0; k < 4; ++k) b.getRealValues()[k] = -1.0 * k;
    hxArray* sparseArray = makeSparse();
    const OPTMatrix<double> S(sparseArray);

    // Each run also holds one more live product than any run before it, so
    // that every run has to add a pool entry.
    std::size_t burst = 1;
    const auto compute = [&] {
        std::vector<double> out;
        std::vector<OPTMatrix<double>> held;
        held.reserve(++burst);
        while (held.size() < burst) held.push_back(A * x);
        for (std::uint64_t iteration = 0; iteration < 3; ++iteration) {
            const OPTMatrix<double> residual = A * x - b;
            const OPTMatrix<double> both = residual - S * x;
            OPTMatrix<double> kept(4, 1, false);
            kept = both;
            append(out, kept);
            append(out, A.getRow(iteration));
            append(out, S.getRow(iteration));
        }
        append(out, held.back());
        return out;
    };
    const std::vector<double> reference = compute();
    dorvfault::expectPoolAllFree();
    dorvfault::sweepAllocations([&] { compute(); }, [&] { EXPECT_EQ(compute(), reference); }, poolEntries);
}

}  // namespace
