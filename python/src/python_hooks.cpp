#include "python_hooks.h"

namespace dorvpy {

PythonHooks::PythonHooks(dorvqp::Settings& settings, bool pollSignals) {
    if (settings.verbosity > 0) settings.log = [this](const std::string& line) { print(line); };
    // Without polling the solver never stops for Python, and a solve on
    // another thread never waits for the GIL.
    if (pollSignals) settings.interrupt = [this] { return mustStop(); };
}

void PythonHooks::print(const std::string& line) {
    py::gil_scoped_acquire gil;
    if (failure_) return;
    try {
        const py::object out = py::module_::import("sys").attr("stdout");
        if (out.is_none()) return;
        out.attr("write")(line + "\n");
        out.attr("flush")();
    } catch (py::error_already_set& e) {
        failure_ = std::move(e);
    }
}

bool PythonHooks::mustStop() {
    py::gil_scoped_acquire gil;
    if (!failure_ && !interrupted_ && PyErr_CheckSignals() != 0) {
        py::error_already_set raised;
        if (raised.matches(PyExc_KeyboardInterrupt)) interrupted_ = true;
        else failure_ = std::move(raised);
    }
    return interrupted_ || failure_.has_value();
}

void PythonHooks::rethrowIfFailed() {
    if (failure_) throw *failure_;
}

}  // namespace dorvpy
