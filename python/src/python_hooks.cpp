#include "python_hooks.h"

namespace dorvpy {

PythonHooks::PythonHooks(dorvqp::Settings& settings, bool pollSignals,
                         std::shared_ptr<const std::atomic<bool>> cancel)
    : pollSignals_(pollSignals), cancel_(std::move(cancel)) {
    const bool printing = settings.verbosity > 0;
    if (printing) settings.log = [this](const std::string& line) { print(line); };
    // Without a hook that needs it the solver never waits for the GIL.
    if (printing || pollSignals || cancel_) settings.interrupt = [this] { return mustStop(); };
}

void PythonHooks::print(const std::string& line) {
    if (stopping()) return;
    py::gil_scoped_acquire gil;
    try {
        const py::object out = py::module_::import("sys").attr("stdout");
        if (out.is_none()) return;
        out.attr("write")(line + "\n");
        out.attr("flush")();
    } catch (py::error_already_set& e) {
        // Ctrl-C lands here when the handler runs inside sys.stdout's code.
        keep(std::move(e));
    }
}

bool PythonHooks::mustStop() {
    if (cancel_ && cancel_->load()) return true;
    if (pollSignals_ && !stopping()) {
        py::gil_scoped_acquire gil;
        if (PyErr_CheckSignals() != 0) keep(py::error_already_set());
    }
    return stopping();
}

void PythonHooks::keep(py::error_already_set&& raised) {
    if (raised.matches(PyExc_KeyboardInterrupt)) interrupted_ = true;
    else failure_ = std::move(raised);
}

void PythonHooks::begin(bool pollSignals) {
    pollSignals_ = pollSignals;
    interrupted_ = false;
    failure_.reset();
}

void PythonHooks::rethrowIfFailed() {
    if (failure_) throw *failure_;
}

}  // namespace dorvpy
