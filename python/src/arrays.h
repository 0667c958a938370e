// Between numpy arrays and the library's vectors and compressed columns. The
// package's Python layer hands over float64 and int64 arrays of one
// dimension; a matrix comes as (rows, cols, indptr, indices, data).
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

#include "dorvqp/problem.h"

namespace dorvpy {

namespace py = pybind11;

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Indices = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;

std::vector<double> toVector(const Doubles& array);
dorvqp::SparseMatrix toSparse(const py::tuple& csc);

// Numpy arrays that take over the vector's storage (no copy).
py::array_t<double> toNumpy(std::vector<double>&& values);
py::array_t<std::int64_t> toNumpy(std::vector<std::int64_t>&& values);
py::tuple toCsc(dorvqp::SparseMatrix&& matrix);

// The problem of solve's arguments (the Python layer's arrays).
dorvqp::Problem problemFrom(const py::tuple& P, const Doubles& q, const py::tuple& A, const Doubles& l,
                            const Doubles& u, const Doubles& lb, const Doubles& ub, double r, bool maximize);

}  // namespace dorvpy
