// The parts of the extension module _dorvqp, each registered by its file.
#pragma once

#include <pybind11/pybind11.h>

namespace dorvpy {

namespace py = pybind11;

void registerErrors(py::module_& module);    // errors.cpp
void registerSolve(py::module_& module);     // solve_binding.cpp
void registerSolver(py::module_& module);    // solver_binding.cpp
void registerRead(py::module_& module);      // read_binding.cpp
void registerLdl(py::module_& module);       // ldl_binding.cpp

}  // namespace dorvpy
