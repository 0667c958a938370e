// The solver's settings as Python keywords: the snake_case names of the
// fields of dorvqp::Settings, but max_iter for maxIterations and verbose
// (False, True or 0 to 2) for verbosity, which is 0 unless asked for.
#pragma once

#include <pybind11/pybind11.h>

#include "dorvqp/settings.h"

namespace dorvpy {

namespace py = pybind11;

// TypeError for an unknown keyword or a value of the wrong type, ValueError
// for a number that is negative or not finite.
dorvqp::Settings settingsFrom(const py::dict& keywords);

// Every keyword with its default value.
py::dict defaultSettings();

}  // namespace dorvpy
