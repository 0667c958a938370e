// Construction, copying, assignment and destruction of a constraint object.
// The object borrows the caller's six arrays and records the problem's sizes in
// the registry; the checks run in a fixed order so that of several faults the
// same one is always reported.
#include "dorvutil/constraints.h"
#include "dorvutil/frame.h"
#include "frame/constants.h"

LinearConstraint::LinearConstraint(hxArray* AArray, hxArray* bArray, hxArray* AeqArray,
                                   hxArray* beqArray, hxArray* lbArray, hxArray* ubArray)
    : IoptLinearConstraint(dorv::linearConstraintsType),
      sparse(false),
      A(AArray),
      b(bArray),
      Aeq(AeqArray),
      beq(beqArray),
      lb(lbArray),
      ub(ubArray),
      Alb(0, 0, false),
      blb(0, 0, false),
      Aub(0, 0, false),
      bub(0, 0, false),
      Afixed(0, 0, false),
      bfixed(0, 0, false) {
    sparse = A.isSparse() || Aeq.isSparse();

    OPTsizes::setnEq(Aeq.rows());
    const std::uint64_t nVar = OPTsizes::getnVar();
    if (nVar != 0) {
        dorvAssert(Aeq.cols() == nVar, "Size (column) mismatch in equality constraints.");
        dorvAssert(A.cols() == nVar, "Size (column) mismatch in inequality constraints.");
    }

    OPTsizes::setmEq(Aeq.rows());
    dorvAssert(beq.rows() == OPTsizes::getmEq(), "Size mismatch in equality constraints.");
    dorvAssert(beq.cols() == 1, "Size (column) mismatch in equality constraint RHS.");

    OPTsizes::setmIneq(A.rows());
    dorvAssert(b.rows() == OPTsizes::getmIneq(), "Size mismatch in inequality constraints.");
    dorvAssert(b.cols() == 1, "Size (column) mismatch in inequality constraint RHS.");

    _setindexLB(nullptr, 0);
    _setindexUB(nullptr, 0);
    _setindexFixed(nullptr, 0);
    _createBoundAndFixedConstraints();

    OPTsizes::setmConstr(OPTsizes::getmEq() + OPTsizes::getmFixed() + OPTsizes::getmIneq() +
                         OPTsizes::getmLB() + OPTsizes::getmUB());
}

// The index arrays are copied after the input matrices and before the derived
// blocks (the comma expression in Alb's initialiser), in the order of
// declaration. Should a later copy fail, every member made so far, index
// arrays included, gives its storage back.
LinearConstraint::LinearConstraint(const LinearConstraint& other)
    : IoptLinearConstraint(other),
      sparse(other.sparse),
      A(other.A),
      b(other.b),
      Aeq(other.Aeq),
      beq(other.beq),
      lb(other.lb),
      ub(other.ub),
      Alb((_copyIndexArraysFrom(other), other.Alb)),
      blb(other.blb),
      Aub(other.Aub),
      bub(other.bub),
      Afixed(other.Afixed),
      bfixed(other.bfixed) {}

LinearConstraint& LinearConstraint::operator=(const LinearConstraint& other) {
    IoptLinearConstraint::operator=(other);
    sparse = other.sparse;
    A = other.A;
    b = other.b;
    Aeq = other.Aeq;
    beq = other.beq;
    lb = other.lb;
    ub = other.ub;
    _copyIndexArraysFrom(other);
    Alb = other.Alb;
    blb = other.blb;
    Aub = other.Aub;
    bub = other.bub;
    Afixed = other.Afixed;
    bfixed = other.bfixed;
    return *this;
}

LinearConstraint::~LinearConstraint() {
    indexLB.release();
    indexUB.release();
    indexFixed.release();
}

bool LinearConstraint::isSparse() { return sparse; }

void LinearConstraint::_copyIndexArraysFrom(const LinearConstraint& other) {
    _setindexLB(other.indexLB.data(), other.indexLB.size());
    _setindexUB(other.indexUB.data(), other.indexUB.size());
    _setindexFixed(other.indexFixed.data(), other.indexFixed.size());
}
