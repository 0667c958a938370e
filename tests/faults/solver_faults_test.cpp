// Allocation faults through the solver protocol on a small KKT matrix: a new
// solver and one kept across the sweep each run init, symfactor, factor and
// solve. After every failure the kept solver is either still factored (and
// solves) or starts over from init; both give the first solution.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dorvhost/host.h"
#include "dorvutil/eqnsolvers.h"
#include "fault_sweep.h"

namespace {

// [P A'; A -0.01] with P = diag(4, 3), A = [1 1]: lower triangle, by column.
struct Kkt {
    std::vector<double> pr = {4, 1, 3, 1, -0.01};
    std::vector<std::int64_t> ir = {0, 2, 1, 2, 2};
    std::vector<std::int64_t> jc = {0, 2, 4, 5};
    std::int64_t n = 3;
};

std::vector<double> solve(EqnSolverSparseLDL& solver) {
    OPTMatrix<double> rhs(3, 1, false), solution(3, 1, false);
    const double b[] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) rhs.getRealValues()[i] = b[i];
    solver.solve(solution, rhs, 1);
    std::int64_t negative = -1;
    solver.numNegEigenValues(negative);
    std::vector<double> out(solution.getRealValues(), solution.getRealValues() + 3);
    out.push_back(static_cast<double>(negative));
    return out;
}

std::vector<double> runProtocol(EqnSolverSparseLDL& solver, Kkt& kkt) {
    solver.init(kkt.n, kkt.n, kkt.pr.data(), kkt.ir.data(), kkt.jc.data(),
                static_cast<std::int64_t>(kkt.pr.size()));
    solver.symfactor();
    solver.factor();
    return solve(solver);
}

// Solutions agree to rounding: orderings and refinement may differ by a bit.
void expectSameSolution(const std::vector<double>& got, const std::vector<double>& reference) {
    ASSERT_EQ(got.size(), reference.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], reference[i], 1e-12);
}

TEST(SolverFaults, InitSymfactorFactorSolveOnAKktMatrix) {
    dorvhost::HostScope outer;
    Kkt kkt;
    EqnSolverSparseLDL kept;
    const std::vector<double> reference = runProtocol(kept, kkt);
    dorvfault::sweepAllocations(
        [&] {
            EqnSolverSparseLDL fresh;
            runProtocol(fresh, kkt);
            runProtocol(kept, kkt);
        },
        [&] {
            if (kept.factorSuccessful()) {
                expectSameSolution(solve(kept), reference);
            }
            expectSameSolution(runProtocol(kept, kkt), reference);
            EqnSolverSparseLDL fresh;
            expectSameSolution(runProtocol(fresh, kkt), reference);
        });
}

}  // namespace
