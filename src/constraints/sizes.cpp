// The size registry: eight counters, one set per thread.
#include <iostream>

#include "dorvutil/constraints.h"

thread_local std::uint64_t OPTsizes::mConstr = 0;
thread_local std::uint64_t OPTsizes::mIneq = 0;
thread_local std::uint64_t OPTsizes::mEq = 0;
thread_local std::uint64_t OPTsizes::nEq = 0;
thread_local std::uint64_t OPTsizes::mFixed = 0;
thread_local std::uint64_t OPTsizes::mLB = 0;
thread_local std::uint64_t OPTsizes::mUB = 0;
thread_local std::uint64_t OPTsizes::nVar = 0;

OPTsizes& OPTsizes::operator=(const OPTsizes&) { return *this; }

void OPTsizes::setmConstr(std::uint64_t value) { mConstr = value; }
void OPTsizes::setmIneq(std::uint64_t value) { mIneq = value; }
void OPTsizes::setmEq(std::uint64_t value) { mEq = value; }
void OPTsizes::setnEq(std::uint64_t value) { nEq = value; }
void OPTsizes::setmFixed(std::uint64_t value) { mFixed = value; }
void OPTsizes::setmLB(std::uint64_t value) { mLB = value; }
void OPTsizes::setmUB(std::uint64_t value) { mUB = value; }
void OPTsizes::setnVar(std::uint64_t value) { nVar = value; }
std::uint64_t OPTsizes::getmConstr() { return mConstr; }
std::uint64_t OPTsizes::getmIneq() { return mIneq; }
std::uint64_t OPTsizes::getmEq() { return mEq; }
std::uint64_t OPTsizes::getnEq() { return nEq; }
std::uint64_t OPTsizes::getmFixed() { return mFixed; }
std::uint64_t OPTsizes::getmLB() { return mLB; }
std::uint64_t OPTsizes::getmUB() { return mUB; }
std::uint64_t OPTsizes::getnVar() { return nVar; }

void OPTsizes::printConstrInfo() {
    std::cout << "Total constraints: " << mConstr << std::endl
              << "# equalities: " << mEq << std::endl
              << "# inequalities: " << mIneq << std::endl
              << "# lower bounds: " << mLB << std::endl
              << "# upper bounds: " << mUB << std::endl
              << "# Fixed variables: " << mFixed << std::endl
              << "Number of variables: " << nVar << std::endl;
}
