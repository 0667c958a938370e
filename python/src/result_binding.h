// What Python sees of dorvqp::Result (dorvqp.Result, registered with solve):
// vectors as numpy arrays, a certificate that the status does not give as
// None.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "dorvqp/result.h"

namespace dorvpy {

namespace py = pybind11;

struct PyResult {
    std::string status;
    double obj = 0.0, pres = 0.0, dres = 0.0, gap = 0.0, time = 0.0;
    int iters = 0;
    py::object x, y, z, certificateY, certificateZ, direction;
};

// With the GIL held.
PyResult toPython(dorvqp::Result&& r);

}  // namespace dorvpy
