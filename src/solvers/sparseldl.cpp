// EqnSolverSparseLDL: the solver protocol over the host's LDL^T factor object.
#include <new>

#include "dorvutil/eqnsolvers.h"
#include "dorvutil/frame.h"
#include "frame/constants.h"
#include "hxarray.h"
#include "hxexception.h"
#include "hxlinalg.h"
#include "solvers/pattern_check.h"

namespace {
constexpr double kPivotThreshold = 0.01;
const char* const kFactorObjectErrorId = "dorv:dorvutil:MA57error";
const char* const kFactorObjectErrorText = "Failed to create an interface to MA57 library.";
// factor() and solve() compare a caught exception's identifier with these two strings. An
// exception with another identifier is rethrown without touching the solver state.
const char* const kTooManyAttemptsId = "KORVEX:symIndefFactor:tooManyAttempts";
const char* const kSolveErrorId = "KORVEX:symIndefFactor:solveError";
}  // namespace

EqnSolverSparseLDL::EqnSolverSparseLDL()
    : IEqnSolverSparse(dorv::sparseLDLSolverName),
      ldlFactor(nullptr),
      Apr(nullptr),
      Air(nullptr),
      Ajc(nullptr),
      nnz(0),
      nRows(0),
      nCols(0),
      factorShares(nullptr) {
    solverState = notInitialized;
    ldlFactor = new (std::nothrow) MA57_RealLDLFactor();
    // The share counter is allocated only when the factor object exists, so the single null test
    // below covers both failures. If only the counter failed, the factor object is deleted before
    // the error is raised.
    if (ldlFactor) factorShares = new (std::nothrow) std::uint64_t(1);
    if (!factorShares) {
        delete ldlFactor;
        ldlFactor = nullptr;
        hxErrMsgIdAndTxt(kFactorObjectErrorId, kFactorObjectErrorText);
    }
    ldlFactor->CNTL(1) = kPivotThreshold;
}

// Copies share one factor object and the caller's matrix arrays, but each copy keeps its own
// solverState. A factorization run through one copy therefore works on the object that the others
// solve with, while their states stay as they were.
EqnSolverSparseLDL::EqnSolverSparseLDL(const EqnSolverSparseLDL& other)
    : IEqnSolverSparse(other),
      ldlFactor(other.ldlFactor),
      Apr(other.Apr),
      Air(other.Air),
      Ajc(other.Ajc),
      nnz(other.nnz),
      nRows(other.nRows),
      nCols(other.nCols),
      factorShares(other.factorShares) {
    if (factorShares) ++*factorShares;
}

EqnSolverSparseLDL& EqnSolverSparseLDL::operator=(const EqnSolverSparseLDL& other) {
    if (this == &other) return *this;
    // The new share is taken before the old one is dropped, so the count cannot touch zero when
    // both solvers already share a factor: it goes 2, 3, 2.
    if (other.factorShares) ++*other.factorShares;
    releaseFactor();
    IEqnSolverSparse::operator=(other);
    ldlFactor = other.ldlFactor;
    factorShares = other.factorShares;
    Apr = other.Apr;
    Air = other.Air;
    Ajc = other.Ajc;
    nnz = other.nnz;
    nRows = other.nRows;
    nCols = other.nCols;
    return *this;
}

EqnSolverSparseLDL::~EqnSolverSparseLDL() { releaseFactor(); }

// Gives up this solver's share; the last holder deletes both the factor object and the counter.
// Clearing the pointers makes a second call do nothing.
void EqnSolverSparseLDL::releaseFactor() {
    if (factorShares && --*factorShares == 0) {
        delete ldlFactor;
        delete factorShares;
    }
    ldlFactor = nullptr;
    factorShares = nullptr;
}

// Keeps only the pointers, so the arrays must outlive the symfactor() and factor() calls that read
// them. Setting the state back to initialized means that a solver given a new matrix must go
// through symfactor() again.
void EqnSolverSparseLDL::init(std::int64_t nRows, std::int64_t nCols, double* Apr,
                              std::int64_t* Air, std::int64_t* Ajc, std::int64_t nnz) {
    this->nRows = nRows;
    this->nCols = nCols;
    this->Apr = Apr;
    this->Air = Air;
    this->Ajc = Ajc;
    this->nnz = nnz;
    dorvAssert(nRows == nCols, "Equation solver must get a square matrix.");
    solverState = initialized;
}

void EqnSolverSparseLDL::symfactor() {
    // The stage checks here and below use >=, so they depend on the declaration order of the state
    // enumerators. Reordering those would change which calls are accepted.
    dorvAssert(solverState >= initialized,
               "Equation solver is not initialized; can not factor (symbolic).");
    const char* fault = dorv::compressedColumnFault(Air, Ajc, nRows, nnz);
    dorvAssert(fault == nullptr, fault);
    ldlFactor->symbolicFactorization(Air, Ajc, nRows, nnz, nullptr);
    solverState = symbolicFactored;
}

// Reads the values through the pointer stored by init(), at the time of the call, and builds on
// the analysis done by symfactor().
void EqnSolverSparseLDL::factor() {
    dorvAssert(solverState >= symbolicFactored,
               "Symbolic factorization not done yet; can not factor (numerical).");
    dorvAssert(Apr != nullptr || nnz == 0,
               "Matrix values are missing; can not factor (numerical).");
    try {
        ldlFactor->numericFactorization(Apr);
    } catch (const IUserException& e) {
        // Running out of attempts is reported through the state alone and the call returns
        // normally, so callers must inspect the state to notice it. Other errors propagate and
        // leave the state as it was.
        if (e.identifier() != kTooManyAttemptsId) throw;
        solverState = numericFactorFailed;
        return;
    }
    solverState = numericFactored;
}

void EqnSolverSparseLDL::solve(OPTMatrix<double>& solution, const OPTMatrix<double>& rhs,
                               std::int64_t numb) {
    dorvAssert(solverState >= numericFactored, "Factorization not done yet; can not solve system.");
    dorvAssert(solution.rows() == rhs.rows(),
               "RHS and solution vector must have same number of rows.");
    dorvAssert(solution.cols() == rhs.cols(),
               "RHS and solution vector must have same number of columns.");
    // The sign is tested before the cast, since -1 would turn into a huge unsigned column count.
    dorvAssert(numb >= 0 && rhs.cols() == static_cast<std::uint64_t>(numb),
               "RHS does not have 'numb' columns.");
    // The factor object reads and writes nRows values per column: anything
    // else would run past the storage.
    dorvAssert(!rhs.isSparse() && !solution.isSparse(),
               "RHS and solution vector must be dense.");
    dorvAssert(rhs.rows() == static_cast<std::uint64_t>(nRows),
               "RHS and solution vector must have as many rows as the matrix.");
    // Null value pointers are accepted only when there is nothing to read or write, as with zero
    // columns.
    dorvAssert(rhs.numel() == 0 || (rhs.getRealValues() && solution.getRealValues()),
               "RHS and solution vector have no value storage.");
    try {
        ldlFactor->solve(rhs.getRealValues(), numb, solution.getRealValues());
    } catch (const IUserException& e) {
        if (e.identifier() != kSolveErrorId) throw;
        // Unlike in factor(), the failure is recorded and then also rethrown, so a caller that
        // catches it can still read the code and the state.
        solveErrorCode = ldlFactor->INFO(1);
        solverState = solveFailed;
        throw;
    }
    solverState = solved;
    // The code is stored on success too, so one left by an earlier failed solve does not linger.
    solveErrorCode = ldlFactor->INFO(1);
}

// This and the three getters below read figures that the factor object holds after a numeric
// factorization, hence the state check. If the check fails, the output argument is left unwritten.
void EqnSolverSparseLDL::rank(std::int64_t& value) const {
    dorvAssert(solverState >= numericFactored, "Factorization not done yet; can not get rank.");
    value = ldlFactor->INFO(25);
}

void EqnSolverSparseLDL::numNegEigenValues(std::int64_t& value) const {
    dorvAssert(solverState >= numericFactored,
               "Factorization not done yet; can not get the number of negtative eigen values.");
    value = ldlFactor->INFO(24);
}

void EqnSolverSparseLDL::getFlops(double& value) const {
    dorvAssert(solverState >= numericFactored, "Factorization not done yet; can not get flop count.");
    value = ldlFactor->RINFO(4);
}

void EqnSolverSparseLDL::getNnzL(std::int64_t& value) const {
    dorvAssert(solverState >= numericFactored,
               "Factorization not done yet; can not get # non-zeros in L.");
    value = ldlFactor->INFO(14);
}
