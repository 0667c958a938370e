// EqnSolverSparseLDL::solve: the checks in their order, right-hand sides that
// do not fit the system, the solve error it records and passes on, and
// solves that must fail loudly after the factor object lost its factors.
#include <gtest/gtest.h>

#include "ccs_fixture.h"
#include "dorvhost/factorfaults.h"
#include "dorvhost/host.h"
#include "dorvutil/eqnsolvers.h"
#include "hxarray.h"
#include "hxexception.h"
#include "testdata.h"

namespace {

// Identifier expected whenever solve() itself turns a call down over its arguments or the solver's
// state.
const char* const unhandled = "dorv:dorvQelError:unhandledError";
// The one identifier for which solve() records solveFailed and the error code. The match has to
// cover the whole string: OtherSolveFailuresKeepStateAndCode raises a longer identifier that
// starts with this one and expects nothing to be recorded.
const char* const solveError = "KORVEX:symIndefFactor:solveError";
// Armed before a call that must not reach the factor object's solve.
const char* const reachedSolve = "test:reached:factorSolve";

// Every test starts from a solver that has just factored a small symmetric system, so a test that
// needs another state has to bring it about itself.
class Solve : public ::testing::Test {
protected:
    // init(), symfactor() and factor() build on each other and run in this order. The fatal
    // assertion keeps the test body from running when the starting state is not reached.
    void SetUp() override {
        solver.init(a.n, a.n, a.pr.data(), a.ir.data(), a.jc.data(), a.nnz());
        solver.symfactor();
        solver.factor();
        ASSERT_EQ(solver.getsolverState(), IEqnSolver::numericFactored);
    }
    // A fault that was armed but not reached would otherwise still be waiting when the next test
    // factors or solves.
    void TearDown() override { dorvhost::clearFactorFaults(); }

    // Columns of the known solution x0 and the matching right-hand sides.
    void fill(OPTMatrix<double>& rhs, std::uint64_t cols) {
        for (std::uint64_t c = 0; c < cols; ++c) {
            // The first and third components depend on c, so swapped or repeated columns show up.
            // For c = 1, x0 = (2, -2, 0.5) and the right-hand side is (4.5, -3.5, 0).
            std::vector<double> x0 = {1.0 + c, -2.0, 0.5 * c};
            std::vector<double> b = kkt::symmetricTimes(a, x0);
            for (std::uint64_t i = 0; i < 3; ++i) rhs(i, c) = b[i];
        }
    }

    // Returns an empty string when solve() does not throw, so comparing the result with an
    // identifier fails in that case too. Only IUserException is caught; another exception type
    // escapes and fails the test.
    std::string thrownSolveId(OPTMatrix<double>& x, const OPTMatrix<double>& b, std::int64_t numb) {
        try {
            solver.solve(x, b, numb);
        } catch (const IUserException& e) {
            return e.identifier();
        }
        return "";
    }

    // The full matrix has rows (2, 0, 1), (0, 2, 1) and (1, 1, 0). Its determinant is -4, so it is
    // nonsingular but indefinite. It is declared before the solver and so is destroyed after it,
    // which keeps the arrays handed to init() alive for the solver's whole life.
    kkt::LowerCcs a = solvertest::lowerTriangle({{2, 0, 1}, {0, 2, 1}, {1, 1, 0}}, true);
    EqnSolverSparseLDL solver;
    dorvhost::ConsoleCapture console;
};

TEST_F(Solve, SolvesAllRightHandSidesIntoTheSolution) {
    OPTMatrix<double> b(3, 2, false), x(3, 2, false);
    fill(b, 2);
    solver.solve(x, b, 2);
    EXPECT_EQ(solver.getsolverState(), IEqnSolver::solved);
    EXPECT_TRUE(solver.solveSuccessful());
    EXPECT_EQ(solver.getSolveErrorCode(), 0);
    for (std::uint64_t c = 0; c < 2; ++c) {
        EXPECT_NEAR(x(0, c), 1.0 + c, 1e-13);
        EXPECT_NEAR(x(1, c), -2.0, 1e-13);
        EXPECT_NEAR(x(2, c), 0.5 * c, 1e-13);
    }
    // In place: the right-hand side becomes the solution.
    solver.solve(b, b, 2);
    // Entry (0, 1) was 4.5 as a right-hand side and must now be 1 + 1 = 2, so a b left untouched
    // would fail here.
    EXPECT_NEAR(b(0, 1), 2.0, 1e-13);
}

TEST_F(Solve, ChecksComeInOrder) {
    struct Case {
        const char* what;
        std::uint64_t xRows, xCols, bRows, bCols;
        std::int64_t numb;
        const char* text;
    };
    // Several rows break more than one rule, and the expected text shows which check comes first.
    // In "rows differ", b does not fit the matrix either; in "columns differ whatever numb", numb
    // = 3 also exceeds the 2 columns of b.
    const Case cases[] = {
        {"rows differ", 3, 1, 2, 1, 1, "RHS and solution vector must have same number of rows."},
        {"columns differ", 3, 3, 3, 2, 2, "RHS and solution vector must have same number of columns."},
        {"columns differ whatever numb", 3, 3, 3, 2, 3, "RHS and solution vector must have same number of columns."},
        {"numb too large", 3, 2, 3, 2, 3, "RHS does not have 'numb' columns."},
        {"numb negative", 3, 2, 3, 2, -1, "RHS does not have 'numb' columns."},
        {"fewer rows than the matrix", 2, 1, 2, 1, 1, "RHS and solution vector must have as many rows as the matrix."},
        {"more rows than the matrix", 4, 1, 4, 1, 1, "RHS and solution vector must have as many rows as the matrix."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OPTMatrix<double> x(c.xRows, c.xCols, false), b(c.bRows, c.bCols, false);
        // If a bad call got past the checks, the error would carry reachedSolve instead of the
        // expected identifier. As a refused call leaves the fault armed, it is cleared at the end
        // of each round.
        dorvhost::failNextFactorCall(dorvhost::FactorPhase::solve, reachedSolve);
        EXPECT_HOST_ERROR(solver.solve(x, b, c.numb), unhandled, c.text);
        EXPECT_EQ(solver.getsolverState(), IEqnSolver::numericFactored);
        dorvhost::clearFactorFaults();
    }
}

TEST_F(Solve, SparseRightHandSidesAreRefused) {
    dorvhost::HostScope call;
    OPTMatrix<double> sparse(hxCreateSparse_730(3, 1, 3, hxREAL));
    OPTMatrix<double> dense(3, 1, false);
    // Armed once for both calls, since neither may reach the factor object. Both matrices are
    // 3-by-1 and fit the system, so sparse storage is the only ground for refusal, tried once in
    // each position.
    dorvhost::failNextFactorCall(dorvhost::FactorPhase::solve, reachedSolve);
    EXPECT_HOST_ERROR(solver.solve(dense, sparse, 1), unhandled, "RHS and solution vector must be dense.");
    EXPECT_HOST_ERROR(solver.solve(sparse, dense, 1), unhandled, "RHS and solution vector must be dense.");
    EXPECT_EQ(solver.getsolverState(), IEqnSolver::numericFactored);
}

TEST_F(Solve, MatricesWithoutValueStorageAreRefused) {
    OPTMatrix<double> b(3, 1, false), x(3, 1, false);
    double* values = x.getRealValues();
    x.setRealValues(nullptr);   // a solver module may set the field directly
    dorvhost::failNextFactorCall(dorvhost::FactorPhase::solve, reachedSolve);
    EXPECT_HOST_ERROR(solver.solve(x, b, 1), unhandled, "RHS and solution vector have no value storage.");
    // The saved pointer goes back so that x is complete again when its destructor runs.
    x.setRealValues(values);
}

TEST_F(Solve, NotBeforeAFactorisation) {
    EqnSolverSparseLDL fresh;
    OPTMatrix<double> x(3, 1, false), b(3, 1, false);
    EXPECT_HOST_ERROR(fresh.solve(x, b, 1), unhandled, "Factorization not done yet; can not solve system.");
    // With this identifier factor() returns normally instead of throwing, and the failure shows
    // only in the state, which solve() must then respect. The identifier KORVEX:other:error, used
    // further down, does make factor() throw.
    dorvhost::failNextFactorCall(dorvhost::FactorPhase::numericFactorization,
                                 "KORVEX:symIndefFactor:tooManyAttempts");
    solver.factor();
    EXPECT_HOST_ERROR(solver.solve(x, b, 1), unhandled, "Factorization not done yet; can not solve system.");
}

TEST_F(Solve, SolveErrorIsRecordedAndPassedOn) {
    OPTMatrix<double> b(3, 1, false), x(3, 1, false);
    fill(b, 1);
    // The -7 is an arbitrary marker that has to come back from getSolveErrorCode().
    dorvhost::failNextFactorCall(dorvhost::FactorPhase::solve, solveError, -7);
    EXPECT_EQ(thrownSolveId(x, b, 1), solveError);
    EXPECT_EQ(solver.getsolverState(), IEqnSolver::solveFailed);
    EXPECT_EQ(solver.getSolveErrorCode(), -7);
    // A failed solve does not count against the factorisation, which is why the second solve below
    // may run without a new factor().
    EXPECT_TRUE(solver.factorSuccessful());
    EXPECT_FALSE(solver.solveSuccessful());
    solver.solve(x, b, 1);   // the factors are still there
    EXPECT_EQ(solver.getsolverState(), IEqnSolver::solved);
    // A successful solve also resets the code, here from -7 to 0.
    EXPECT_EQ(solver.getSolveErrorCode(), 0);
    EXPECT_NEAR(x(1, 0), -2.0, 1e-13);
}

TEST_F(Solve, OtherSolveFailuresKeepStateAndCode) {
    OPTMatrix<double> b(3, 1, false), x(3, 1, false);
    fill(b, 1);
    // A first good solve sets the state to solved and the code to 0, so an unwanted change by the
    // failure below, such as a recorded -9, can be seen.
    solver.solve(x, b, 1);
    dorvhost::failNextFactorCall(dorvhost::FactorPhase::solve, "KORVEX:symIndefFactor:solveErrorX", -9);
    EXPECT_EQ(thrownSolveId(x, b, 1), "KORVEX:symIndefFactor:solveErrorX");
    EXPECT_EQ(solver.getsolverState(), IEqnSolver::solved);
    EXPECT_EQ(solver.getSolveErrorCode(), 0);
}

TEST_F(Solve, FailsLoudlyOnceTheFactorsAreGone) {
    OPTMatrix<double> b(3, 1, false), x(3, 1, false);
    fill(b, 1);
    // A failed re-analysis leaves the state at 4, but no factors behind it.
    dorvhost::failNextFactorCall(dorvhost::FactorPhase::analysis, "KORVEX:symIndefFactor:other");
    EXPECT_THROW(solver.symfactor(), IUserException);
    EXPECT_EQ(solver.getsolverState(), IEqnSolver::numericFactored);
    // The state still says factored, so the solver's own check lets the call through and the
    // refusal must come from the factor object. The code arises there and is not injected, so only
    // its sign is checked.
    EXPECT_EQ(thrownSolveId(x, b, 1), solveError);
    EXPECT_EQ(solver.getsolverState(), IEqnSolver::solveFailed);
    EXPECT_LT(solver.getSolveErrorCode(), 0);

    // Likewise a factorisation that failed with an error the solver passes on.
    solver.symfactor();
    // Analysis and factorisation both have to be repeated, because the failed re-analysis above
    // left nothing to build on.
    solver.factor();
    dorvhost::failNextFactorCall(dorvhost::FactorPhase::numericFactorization, "KORVEX:other:error");
    EXPECT_THROW(solver.factor(), IUserException);
    EXPECT_EQ(solver.getsolverState(), IEqnSolver::numericFactored);
    EXPECT_EQ(thrownSolveId(x, b, 1), solveError);
}

TEST(SolveEmpty, ZeroByZeroSystem) {
    // Column starts number one more than the columns, so even an empty matrix needs this single 0,
    // while values and row indices may be null.
    std::vector<std::int64_t> jc = {0};
    EqnSolverSparseLDL solver;
    solver.init(0, 0, nullptr, nullptr, jc.data(), 0);
    solver.symfactor();
    solver.factor();
    // Starts at -1 so that the 0 below can only come from rank() writing it.
    std::int64_t rank = -1;
    solver.rank(rank);
    EXPECT_EQ(rank, 0);
    OPTMatrix<double> x(0, 1, false), b(0, 1, false);
    solver.solve(x, b, 1);
    EXPECT_EQ(solver.getsolverState(), IEqnSolver::solved);
}

}  // namespace
