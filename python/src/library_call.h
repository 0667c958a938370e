// Calls into the library with the GIL released.
#pragma once

#include <pybind11/pybind11.h>

#include "dorvhost/host.h"

namespace dorvpy {

// Runs call() without the GIL: other Python threads run meanwhile, and so do
// their own calls into the library (its state and the host's are per thread
// or locked where they are shared; an object that holds library state, an
// LDL, takes turns through its own lock).
template <class Call>
auto withoutGil(Call&& call) -> decltype(call()) {
    pybind11::gil_scoped_release release;
    // A failed check prints its text on the host console before raising it;
    // the exception carries the same text to Python. The capture is this
    // thread's.
    dorvhost::ConsoleCapture console;
    return call();
}

}  // namespace dorvpy
