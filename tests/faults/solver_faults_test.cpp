// Allocation faults through the solver protocol on a small KKT matrix: a new
// solver and one kept across the sweep each run init, symfactor, factor and
// solve. A failed call leaves the solver's state as it was; after every failure
// the kept solver is either still factored (and solves) or starts over from
// init; both give the first solution.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dorvhost/host.h"
#include "dorvutil/eqnsolvers.h"
#include "fault_sweep.h"
#include "nothrow_new_fault.h"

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

// A call that fails on a host error leaves the protocol state where it was.
template <class Call>
void keepsStateOnFailure(EqnSolverSparseLDL& solver, Call call) {
    const IEqnSolver::IEqnSolverState before = solver.getsolverState();
    try {
        call();
    } catch (const dorvhost::HostError&) {
        EXPECT_EQ(solver.getsolverState(), before);
        throw;
    }
}

std::vector<double> runProtocol(EqnSolverSparseLDL& solver, Kkt& kkt) {
    keepsStateOnFailure(solver, [&] {
        solver.init(kkt.n, kkt.n, kkt.pr.data(), kkt.ir.data(), kkt.jc.data(),
                    static_cast<std::int64_t>(kkt.pr.size()));
    });
    keepsStateOnFailure(solver, [&] { solver.symfactor(); });
    keepsStateOnFailure(solver, [&] { solver.factor(); });
    std::vector<double> solution;
    keepsStateOnFailure(solver, [&] { solution = solve(solver); });
    return solution;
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

// The factor object and its share count come from the non-throwing operator
// new: either failing must give the solver's own error and leave nothing
// behind, and the next solver must work.
TEST(SolverFaults, FactorObjectThatCannotBeCreated) {
    dorvhost::HostScope outer;
    Kkt kkt;
    EqnSolverSparseLDL reference;
    const std::vector<double> solution = runProtocol(reference, kkt);
    std::uint64_t k = 1;
    for (;; ++k) {
        SCOPED_TRACE("failing non-throwing allocation " + std::to_string(k));
        bool raised = false;
        dorvfault::failNothrowNewAt(k);
        try {
            EqnSolverSparseLDL solver;
        } catch (const dorvhost::HostError& error) {
            raised = true;
            EXPECT_EQ(error.identifier(), "dorv:dorvutil:MA57error");
            EXPECT_EQ(error.text(), "Failed to create an interface to MA57 library.");
        }
        const bool fired = dorvfault::nothrowNewsSinceArm() >= k;
        dorvfault::failNothrowNewAt(0);
        EXPECT_EQ(raised, fired);
        EqnSolverSparseLDL next;
        expectSameSolution(runProtocol(next, kkt), solution);
        if (!fired || ::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(k, 3u) << "expected the factor object and its share count to be swept";
}

}  // namespace
