// _dorvqp: the solver and the LDL solver for the Python package dorvqp, which
// converts the user's scipy.sparse and numpy arguments before calling here.
#include "bindings.h"
#include "dorvhost/host.h"

PYBIND11_MODULE(_dorvqp, module) {
    module.doc() = "The dorvqp QP solver and the library's sparse LDL solver (use the package dorvqp).";
    dorvhost::useOneOpenMpThread();
    dorvpy::registerErrors(module);
    dorvpy::registerSolve(module);
    dorvpy::registerSolver(module);
    dorvpy::registerRead(module);
    dorvpy::registerLdl(module);
}
