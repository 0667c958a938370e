// The console summary of the constraints. The counts are the registry's (the
// object built last); only the last line asks the object itself.
#include "dorvutil/constraints.h"
#include "hxutil.h"

void LinearConstraint::reportConstraintInfo() {
    utPrintf("\nLinear constraints:\n");
    utPrintf(" #variables: %i\n", static_cast<int>(OPTsizes::getnVar()));
    utPrintf(" #inequalities: %i\n", static_cast<int>(OPTsizes::getmIneq()));
    utPrintf(" #equalities: %i\n", static_cast<int>(OPTsizes::getmEq()));
    utPrintf(" #lower bounds: %i\n", static_cast<int>(OPTsizes::getmLB()));
    utPrintf(" #upper bounds: %i\n", static_cast<int>(OPTsizes::getmUB()));
    utPrintf(" #Fixed variables: %i\n", static_cast<int>(OPTsizes::getmFixed()));
    utPrintf("#Total constraints: %i\n", static_cast<int>(OPTsizes::getmConstr()));
    utPrintf(isSparse() ? "Constraints are sparse\n" : "Constraints are dense\n");
}
