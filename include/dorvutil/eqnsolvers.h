// Equation solvers: the solver protocol and the sparse LDL^T solver.
//
// Protocol: init -> symfactor -> factor -> solve (any number of times);
// factor again after new values in the same value array; symfactor again after
// a new pattern; init again for a new matrix.
#pragma once

#include <cstdint>
#include <string>

#include "dorvutil/export.h"
#include "dorvutil/matrix.h"

class MA57_RealLDLFactor;

class DORVUTIL_EXPORT IEqnSolver {
public:
    // The order matters: the success queries compare against it.
    enum IEqnSolverState : std::int32_t {
        notInitialized = 0,
        initialized = 1,
        symbolicFactored = 2,
        numericFactorFailed = 3,
        numericFactored = 4,
        solveFailed = 5,
        solved = 6,
    };

    IEqnSolver();
    explicit IEqnSolver(std::string method);
    IEqnSolver(const IEqnSolver& other);
    IEqnSolver& operator=(const IEqnSolver& other);
    virtual ~IEqnSolver();

    virtual void init(std::int64_t nRows, std::int64_t nCols, double* Apr, std::int64_t* Air,
                      std::int64_t* Ajc, std::int64_t nnz) = 0;
    virtual void symfactor() = 0;
    virtual void factor() = 0;
    virtual void solve(OPTMatrix<double>& solution, const OPTMatrix<double>& rhs,
                       std::int64_t numb) = 0;
    virtual void setApr(double* Apr);
    virtual void setAir(std::int64_t* Air);
    virtual void setAjc(std::int64_t* Ajc);
    virtual void setNnz(std::int64_t nnz);
    virtual void rank(std::int64_t& value) const;
    virtual void numNegEigenValues(std::int64_t& value) const;
    virtual void getFlops(double& value) const;
    virtual void getNnzL(std::int64_t& value) const;

    bool factorSuccessful() const { return solverState >= numericFactored; }
    bool solveSuccessful() const { return solverState >= solved; }
    IEqnSolverState getsolverState() const { return solverState; }
    void setsolverState(IEqnSolverState state) { solverState = state; }
    std::int64_t getSolveErrorCode() const { return solveErrorCode; }
    std::string getsolveMethod() const { return solveMethod; }

protected:
    void setSolveErrorCode(std::int64_t code) { solveErrorCode = code; }

    IEqnSolverState solverState = notInitialized;
    std::string solveMethod;
    std::int64_t solveErrorCode = 0;
};

// Marks a solver that takes its matrix in compressed-column form.
class DORVUTIL_EXPORT IEqnSolverSparse : public IEqnSolver {
public:
    IEqnSolverSparse();
    explicit IEqnSolverSparse(std::string method);
    IEqnSolverSparse(const IEqnSolverSparse& other);
    IEqnSolverSparse& operator=(const IEqnSolverSparse& other);
    ~IEqnSolverSparse() override;
};

// LDL^T solver for square sparse symmetric (possibly indefinite) matrices over
// the host's factor object. It keeps the caller's arrays, copies nothing, and
// reads the lower triangle of the compressed-column matrix (entries above the
// diagonal are ignored). Copies share one factor object.
class DORVUTIL_EXPORT EqnSolverSparseLDL : public IEqnSolverSparse {
public:
    EqnSolverSparseLDL();
    EqnSolverSparseLDL(const EqnSolverSparseLDL& other);
    EqnSolverSparseLDL& operator=(const EqnSolverSparseLDL& other);
    ~EqnSolverSparseLDL() override;

    void init(std::int64_t nRows, std::int64_t nCols, double* Apr, std::int64_t* Air,
              std::int64_t* Ajc, std::int64_t nnz) override;
    void symfactor() override;
    void factor() override;
    void solve(OPTMatrix<double>& solution, const OPTMatrix<double>& rhs,
               std::int64_t numb) override;
    void rank(std::int64_t& value) const override;
    void numNegEigenValues(std::int64_t& value) const override;
    void getFlops(double& value) const override;
    void getNnzL(std::int64_t& value) const override;

    // The factor object shared by this solver and its copies.
    MA57_RealLDLFactor* getFactor() const { return ldlFactor; }

private:
    void releaseFactor();

    MA57_RealLDLFactor* ldlFactor;
    double* Apr;
    std::int64_t* Air;
    std::int64_t* Ajc;
    std::int64_t nnz;
    std::int64_t nRows;
    std::int64_t nCols;
    // Number of solvers sharing ldlFactor; the last one destroys it.
    std::uint64_t* factorShares;
};
