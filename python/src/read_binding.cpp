// _dorvqp.read: a problem the solver reads, as the arrays solve takes.
#include "arrays.h"
#include "bindings.h"
#include "dorvqp/io.h"
#include "library_call.h"

namespace dorvpy {
namespace {

py::tuple read(const std::string& path) {
    dorvqp::Problem p = withoutGil([&] { return dorvqp::readProblem(path); });
    return py::make_tuple(p.name, toCsc(std::move(p.P)), toNumpy(std::move(p.q)), toCsc(std::move(p.A)),
                          toNumpy(std::move(p.l)), toNumpy(std::move(p.u)), toNumpy(std::move(p.lb)),
                          toNumpy(std::move(p.ub)), p.r, p.maximize);
}

}  // namespace

void registerRead(py::module_& module) {
    module.def("read", &read, py::arg("path"),
               "(name, P, q, A, l, u, lb, ub, r, maximize), each matrix as (rows, cols, indptr, indices, data)");
}

}  // namespace dorvpy
