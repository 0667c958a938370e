// The protocol of EqnSolverSparseLDL: states, checks in order, the two host
// failures it turns into states, and the factor object shared by copies.
#include <gtest/gtest.h>

#include <cmath>

#include "ccs_fixture.h"
#include "dorvhost/factorfaults.h"
#include "dorvhost/host.h"
#include "dorvutil/eqnsolvers.h"
#include "hxexception.h"
#include "hxlinalg.h"
#include "testdata.h"

namespace {

const char* const unhandled = "dorv:dorvQelError:unhandledError";
const char* const tooManyAttempts = "KORVEX:symIndefFactor:tooManyAttempts";

using State = IEqnSolver::IEqnSolverState;

class SparseLDL : public ::testing::Test {
protected:
    void TearDown() override { dorvhost::clearFactorFaults(); }

    void initWith(EqnSolverSparseLDL& s, kkt::LowerCcs& m) {
        s.init(m.n, m.n, m.pr.data(), m.ir.data(), m.jc.data(), m.nnz());
    }
    void factored(EqnSolverSparseLDL& s) {
        initWith(s, a);
        s.symfactor();
        s.factor();
        ASSERT_EQ(s.getsolverState(), IEqnSolver::numericFactored);
    }

    kkt::LowerCcs a = solvertest::lowerTriangle({{2, 0, 1}, {0, 2, 1}, {1, 1, 0}}, true);
    dorvhost::ConsoleCapture console;
};

TEST_F(SparseLDL, NewSolver) {
    EqnSolverSparseLDL s;
    EXPECT_EQ(s.getsolverState(), IEqnSolver::notInitialized);
    EXPECT_FALSE(s.factorSuccessful());
    EXPECT_EQ(s.getsolveMethod(), "Sparse MA57 LDL solver");
    ASSERT_NE(s.getFactor(), nullptr);
    EXPECT_DOUBLE_EQ(s.getFactor()->CNTL(1), 0.01);
}

TEST_F(SparseLDL, OutOfOrderCallsFailAndKeepTheState) {
    EqnSolverSparseLDL s;
    EXPECT_HOST_ERROR(s.symfactor(), unhandled,
                      "Equation solver is not initialized; can not factor (symbolic).");
    EXPECT_EQ(console.text(), "Equation solver is not initialized; can not factor (symbolic).");
    EXPECT_HOST_ERROR(s.factor(), unhandled,
                      "Symbolic factorization not done yet; can not factor (numerical).");
    initWith(s, a);
    EXPECT_EQ(s.getsolverState(), IEqnSolver::initialized);
    EXPECT_HOST_ERROR(s.factor(), unhandled,
                      "Symbolic factorization not done yet; can not factor (numerical).");
    EXPECT_EQ(s.getsolverState(), IEqnSolver::initialized);
    std::int64_t value = -7;
    double flops = -7;
    EXPECT_HOST_ERROR(s.rank(value), unhandled, "Factorization not done yet; can not get rank.");
    EXPECT_HOST_ERROR(s.numNegEigenValues(value), unhandled,
                      "Factorization not done yet; can not get the number of negtative eigen values.");
    EXPECT_HOST_ERROR(s.getFlops(flops), unhandled,
                      "Factorization not done yet; can not get flop count.");
    EXPECT_HOST_ERROR(s.getNnzL(value), unhandled,
                      "Factorization not done yet; can not get # non-zeros in L.");
    EXPECT_EQ(value, -7);
    EXPECT_EQ(flops, -7);
    EXPECT_HOST_ERROR(s.setApr(nullptr), unhandled, "setApr() method not defined");
    EXPECT_HOST_ERROR(s.setNnz(0), unhandled, "setNnz() method not defined");
}

TEST_F(SparseLDL, NonSquareInitStoresTheArgumentsButKeepsTheState) {
    EqnSolverSparseLDL s;
    factored(s);
    kkt::LowerCcs negative = solvertest::lowerTriangle({{-2, 1, 0}, {1, -3, 0}, {0, 0, -1}});
    EXPECT_HOST_ERROR(s.init(3, 4, negative.pr.data(), negative.ir.data(), negative.jc.data(),
                             negative.nnz()),
                      unhandled, "Equation solver must get a square matrix.");
    EXPECT_EQ(s.getsolverState(), IEqnSolver::numericFactored);
    // The arrays were stored all the same: the next analysis reads them.
    s.symfactor();
    s.factor();
    std::int64_t neg = 0;
    s.numNegEigenValues(neg);
    EXPECT_EQ(neg, 3);
}

TEST_F(SparseLDL, StatisticsAfterFactor) {
    EqnSolverSparseLDL s;
    factored(s);
    std::int64_t rank = 0, neg = 0, nnzL = 0;
    double flops = -1;
    s.rank(rank);
    s.numNegEigenValues(neg);
    s.getNnzL(nnzL);
    s.getFlops(flops);
    EXPECT_EQ(rank, 3);
    EXPECT_EQ(neg, 1);
    EXPECT_GE(nnzL, a.nnz());
    EXPECT_GE(flops, 0.0);
}

TEST_F(SparseLDL, InvalidPatternsAreRefusedBeforeTheFactorObject) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> jc, ir;
        std::int64_t n, nnz;
        const char* text;
    };
    const Case cases[] = {
        {"jc[0]", {1, 2, 3}, {0, 1, 1}, 2, 3, "First column start must be 0; can not factor (symbolic)."},
        {"decreasing", {0, 2, 1, 3}, {0, 1, 2}, 3, 3, "Column starts must not decrease; can not factor (symbolic)."},
        {"jc[n]", {0, 1, 2}, {0, 1, 1}, 2, 3, "Last column start must equal the number of stored entries; can not factor (symbolic)."},
        {"row high", {0, 2, 3}, {0, 2, 1}, 2, 3, "Row index outside the matrix; can not factor (symbolic)."},
        {"row negative", {0, 2, 3}, {0, -1, 1}, 2, 3, "Row index outside the matrix; can not factor (symbolic)."},
        {"nnz negative", {0, 0, 0}, {}, 2, -1, "Number of stored entries must not be negative; can not factor (symbolic)."},
        {"order negative", {0}, {}, -2, 0, "Matrix order must not be negative; can not factor (symbolic)."},
        {"order 2^31", {0}, {}, std::int64_t(1) << 31, 0, "Matrix order exceeds the 32-bit indices of the factorization; can not factor (symbolic)."},
        {"no jc", {}, {}, 2, 0, "Column starts are missing; can not factor (symbolic)."},
        {"no ir", {0, 1, 1}, {}, 2, 1, "Row indices are missing; can not factor (symbolic)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EqnSolverSparseLDL s;
        factored(s);   // factors of a valid matrix that must survive
        std::vector<std::int64_t> jc = c.jc, ir = c.ir;
        s.init(c.n, c.n, a.pr.data(), ir.empty() ? nullptr : ir.data(),
               jc.empty() ? nullptr : jc.data(), c.nnz);
        // Any call into the factor object would fire this.
        dorvhost::failNextFactorCall(dorvhost::FactorPhase::analysis, "test:reached:factorObject");
        EXPECT_HOST_ERROR(s.symfactor(), unhandled, c.text);
        EXPECT_EQ(s.getsolverState(), IEqnSolver::initialized);
        dorvhost::clearFactorFaults();
    }
}

TEST_F(SparseLDL, MissingValuesAreRefused) {
    EqnSolverSparseLDL s;
    s.init(a.n, a.n, nullptr, a.ir.data(), a.jc.data(), a.nnz());
    s.symfactor();
    EXPECT_HOST_ERROR(s.factor(), unhandled, "Matrix values are missing; can not factor (numerical).");
    EXPECT_EQ(s.getsolverState(), IEqnSolver::symbolicFactored);
}

TEST_F(SparseLDL, FactorisationThatGivesUpLeavesStateThree) {
    EqnSolverSparseLDL s;
    initWith(s, a);
    s.symfactor();
    dorvhost::failNextFactorCall(dorvhost::FactorPhase::numericFactorization, tooManyAttempts);
    s.factor();   // returns normally
    EXPECT_EQ(s.getsolverState(), IEqnSolver::numericFactorFailed);
    EXPECT_FALSE(s.factorSuccessful());
    EXPECT_EQ(console.text(), "");
    std::int64_t rank = 0;
    EXPECT_HOST_ERROR(s.rank(rank), unhandled, "Factorization not done yet; can not get rank.");
    s.factor();
    EXPECT_EQ(s.getsolverState(), IEqnSolver::numericFactored);
}

TEST_F(SparseLDL, OtherFactorFailuresPassThroughUnchanged) {
    for (const char* id : {"KORVEX:symIndefFactor:tooManyAttemptsX", "KORVEX:symIndefFactor:toomanyattempts",
                           "KORVEX:symIndefFactor:solveError"}) {
        SCOPED_TRACE(id);
        EqnSolverSparseLDL s;
        initWith(s, a);
        s.symfactor();
        dorvhost::failNextFactorCall(dorvhost::FactorPhase::numericFactorization, id);
        try {
            s.factor();
            ADD_FAILURE() << "no exception";
        } catch (const IUserException& e) {
            EXPECT_EQ(e.identifier(), id);
        }
        EXPECT_EQ(s.getsolverState(), IEqnSolver::symbolicFactored);
    }
}

TEST_F(SparseLDL, HostExceptionFromTheAnalysisPassesAndKeepsTheState) {
    EqnSolverSparseLDL s;
    initWith(s, a);
    dorvhost::failNextFactorCall(dorvhost::FactorPhase::analysis, "KORVEX:symIndefFactor:other");
    EXPECT_THROW(s.symfactor(), IUserException);
    EXPECT_EQ(s.getsolverState(), IEqnSolver::initialized);
}

TEST_F(SparseLDL, RealFailureOfTheFactorisationGivesStateThree) {
    // NaN values: MUMPS cannot factor them, and the factor object says so.
    EqnSolverSparseLDL s;
    kkt::LowerCcs bad = a;
    bad.pr.assign(bad.pr.size(), std::nan(""));
    initWith(s, bad);
    s.symfactor();
    s.factor();
    EXPECT_EQ(s.getsolverState(), IEqnSolver::numericFactorFailed);
}

TEST_F(SparseLDL, WorkspaceAttemptsThatRunOutGiveStateThree) {
    EqnSolverSparseLDL s;
    factored(s);
    dorvhost::shortenWorkspace(1000);
    s.factor();
    EXPECT_EQ(s.getsolverState(), IEqnSolver::numericFactorFailed);
    dorvhost::clearFactorFaults();
    s.factor();
    EXPECT_EQ(s.getsolverState(), IEqnSolver::numericFactored);
}

TEST_F(SparseLDL, CopiesShareOneFactorObject) {
    EqnSolverSparseLDL s;
    initWith(s, a);
    s.symfactor();
    {
        EqnSolverSparseLDL copy(s);
        EXPECT_EQ(copy.getFactor(), s.getFactor());
        EXPECT_EQ(copy.getsolverState(), IEqnSolver::symbolicFactored);
        copy.factor();
        EXPECT_EQ(s.getFactor()->INFO(25), 3);   // seen through the original
    }
    // The copy's end did not destroy the shared object.
    s.factor();
    EqnSolverSparseLDL other;
    MA57_RealLDLFactor* replaced = other.getFactor();
    EXPECT_NE(replaced, s.getFactor());
    other = s;   // releases its own object (the sanitizer build sees a leak otherwise)
    EXPECT_EQ(other.getFactor(), s.getFactor());
    EXPECT_EQ(other.getsolverState(), IEqnSolver::numericFactored);
    EqnSolverSparseLDL& self = other;
    other = self;
    std::int64_t rank = 0;
    other.rank(rank);
    EXPECT_EQ(rank, 3);
}

TEST_F(SparseLDL, StartingOverFromALaterState) {
    EqnSolverSparseLDL s;
    factored(s);
    s.symfactor();
    EXPECT_EQ(s.getsolverState(), IEqnSolver::symbolicFactored);
    s.factor();
    initWith(s, a);
    EXPECT_EQ(s.getsolverState(), IEqnSolver::initialized);
}

}  // namespace
