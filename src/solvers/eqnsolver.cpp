// The solver protocol's base classes: state, method name, error code, and the
// optional operations that fail unless a solver provides them.
#include "dorvutil/eqnsolvers.h"
#include "dorvutil/frame.h"

IEqnSolver::IEqnSolver() = default;
IEqnSolver::IEqnSolver(std::string method) : solveMethod(std::move(method)) {}
// Memberwise copying hands over the solver state, method name and error code together, so a copy
// stands at the same stage of the protocol as its source. EqnSolverSparseLDL relies on this: its
// copy shares the factor object and must also inherit the state that permits using it.
IEqnSolver::IEqnSolver(const IEqnSolver& other) = default;
IEqnSolver& IEqnSolver::operator=(const IEqnSolver& other) = default;
IEqnSolver::~IEqnSolver() = default;

void IEqnSolver::setApr(double*) { dorvAssert(false, "setApr() method not defined"); }
void IEqnSolver::setAir(std::int64_t*) { dorvAssert(false, "setAir() method not defined"); }
void IEqnSolver::setAjc(std::int64_t*) { dorvAssert(false, "setAjc() method not defined"); }
void IEqnSolver::setNnz(std::int64_t) { dorvAssert(false, "setNnz() method not defined"); }
// The failing assertion does not return, so the output argument is never written here. The
// parameter stays unnamed because nothing reads it.
void IEqnSolver::rank(std::int64_t&) const { dorvAssert(false, "rank() method not defined"); }
void IEqnSolver::numNegEigenValues(std::int64_t&) const {
    dorvAssert(false, "numNegEigenValues() method not defined");
}
void IEqnSolver::getFlops(double&) const { dorvAssert(false, "getFlops() method not defined"); }
void IEqnSolver::getNnzL(std::int64_t&) const { dorvAssert(false, "getNnzL() method not defined"); }

IEqnSolverSparse::IEqnSolverSparse() = default;
// The name is taken by value and moved on, so a temporary string passes through both constructors
// without another copy of its text.
IEqnSolverSparse::IEqnSolverSparse(std::string method) : IEqnSolver(std::move(method)) {}
IEqnSolverSparse::IEqnSolverSparse(const IEqnSolverSparse& other) = default;
IEqnSolverSparse& IEqnSolverSparse::operator=(const IEqnSolverSparse& other) = default;
IEqnSolverSparse::~IEqnSolverSparse() = default;
