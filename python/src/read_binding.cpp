// _dorvqp.read: a problem the solver reads, as the arrays solve takes.
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "arrays.h"
#include "bindings.h"
#include "dorvqp/io.h"
#include "library_call.h"

namespace dorvpy {
namespace {

// The reader's warnings are collected without the GIL and handed back for
// Python's warnings module.
py::tuple read(const std::string& path, bool relaxIntegers) {
    std::vector<std::string> warnings;
    dorvqp::ReadOptions options;
    options.relaxIntegers = relaxIntegers;
    options.warning = [&](const std::string& text) { warnings.push_back(text); };
    dorvqp::Problem p = withoutGil([&] { return dorvqp::readProblem(path, options); });
    return py::make_tuple(p.name, toCsc(std::move(p.P)), toNumpy(std::move(p.q)), toCsc(std::move(p.A)),
                          toNumpy(std::move(p.l)), toNumpy(std::move(p.u)), toNumpy(std::move(p.lb)),
                          toNumpy(std::move(p.ub)), p.r, p.maximize, warnings);
}

}  // namespace

void registerRead(py::module_& module) {
    module.def("read", &read, py::arg("path"), py::arg("relax_integers"),
               "(name, P, q, A, l, u, lb, ub, r, maximize, warnings), each matrix as (rows, cols, indptr, "
               "indices, data)");
}

}  // namespace dorvpy
