// The base classes of the solver protocol: success queries by state order,
// copies, and the optional operations that fail unless overridden.
#include <gtest/gtest.h>

#include "dorvhost/host.h"
#include "dorvutil/eqnsolvers.h"
#include "testdata.h"

namespace {

// The least a solver must define; everything else is the base's.
class MinimalSolver : public IEqnSolverSparse {
public:
    explicit MinimalSolver(std::string name) : IEqnSolverSparse(std::move(name)) {}
    void init(std::int64_t, std::int64_t, double*, std::int64_t*, std::int64_t*, std::int64_t) override {}
    void symfactor() override {}
    void factor() override {}
    void solve(OPTMatrix<double>&, const OPTMatrix<double>&, std::int64_t) override {}
    void setCode(std::int64_t code) { setSolveErrorCode(code); }
};

TEST(EqnSolverInterface, SuccessQueriesFollowTheStateOrder) {
    MinimalSolver s("m");
    struct Expect {
        IEqnSolver::IEqnSolverState state;
        bool factored, solved;
    } table[] = {
        {IEqnSolver::notInitialized, false, false}, {IEqnSolver::initialized, false, false},
        {IEqnSolver::symbolicFactored, false, false}, {IEqnSolver::numericFactorFailed, false, false},
        {IEqnSolver::numericFactored, true, false},   {IEqnSolver::solveFailed, true, false},
        {IEqnSolver::solved, true, true},
    };
    for (const Expect& e : table) {
        s.setsolverState(e.state);
        EXPECT_EQ(s.getsolverState(), e.state);
        EXPECT_EQ(s.factorSuccessful(), e.factored) << e.state;
        EXPECT_EQ(s.solveSuccessful(), e.solved) << e.state;
    }
}

TEST(EqnSolverInterface, CopiesCarryStateNameAndCode) {
    MinimalSolver a("first");
    a.setsolverState(IEqnSolver::solveFailed);
    a.setCode(-4);
    MinimalSolver b(a);
    EXPECT_EQ(b.getsolverState(), IEqnSolver::solveFailed);
    EXPECT_EQ(b.getsolveMethod(), "first");
    EXPECT_EQ(b.getSolveErrorCode(), -4);
    MinimalSolver c("second");
    c = a;
    EXPECT_EQ(c.getsolveMethod(), "first");
    EXPECT_EQ(c.getSolveErrorCode(), -4);
    std::string name = c.getsolveMethod();
    name[0] = 'X';
    EXPECT_EQ(c.getsolveMethod(), "first");
}

TEST(EqnSolverInterface, OptionalOperationsFailWithTheirNames) {
    MinimalSolver s("m");
    dorvhost::ConsoleCapture console;
    const char* id = "dorv:dorvQelError:unhandledError";
    std::int64_t value = 11;
    double flops = 11;
    EXPECT_HOST_ERROR(s.setApr(nullptr), id, "setApr() method not defined");
    EXPECT_HOST_ERROR(s.setAir(nullptr), id, "setAir() method not defined");
    EXPECT_HOST_ERROR(s.setAjc(nullptr), id, "setAjc() method not defined");
    EXPECT_HOST_ERROR(s.setNnz(1), id, "setNnz() method not defined");
    EXPECT_HOST_ERROR(s.rank(value), id, "rank() method not defined");
    EXPECT_HOST_ERROR(s.numNegEigenValues(value), id, "numNegEigenValues() method not defined");
    EXPECT_HOST_ERROR(s.getFlops(flops), id, "getFlops() method not defined");
    EXPECT_HOST_ERROR(s.getNnzL(value), id, "getNnzL() method not defined");
    EXPECT_EQ(value, 11);
    EXPECT_EQ(flops, 11);
    EXPECT_EQ(console.text().rfind("setApr() method not defined", 0), 0u);
}

}  // namespace
