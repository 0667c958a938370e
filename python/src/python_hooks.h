// The log and the interrupt of one solve for Python. The solver calls them on
// the solving thread with the GIL released; each takes the GIL only for what
// it does in Python.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <memory>
#include <optional>

#include "dorvqp/settings.h"

namespace dorvpy {

namespace py = pybind11;

class PythonHooks {
public:
    // Installs the log (lines to sys.stdout) when settings.verbosity > 0, and
    // an interrupt that asks the cancel flag (when there is one; without the
    // GIL) and, with pollSignals (the main thread: Python runs signal
    // handlers only there), runs the pending handlers. Ctrl-C, in a
    // handler or while sys.stdout writes, stops the solve with status
    // interrupted; any other exception either raises stops it too, and
    // rethrowIfFailed raises it.
    PythonHooks(dorvqp::Settings& settings, bool pollSignals,
                std::shared_ptr<const std::atomic<bool>> cancel = nullptr);
    PythonHooks(const PythonHooks&) = delete;
    PythonHooks& operator=(const PythonHooks&) = delete;

    // Before each solve of hooks installed once for many (a Solver's, made
    // with pollSignals true so that the interrupt is there): forgets the last
    // solve's stop and failure, and polls signals or not.
    void begin(bool pollSignals);
    // With the GIL held, after the solve.
    void rethrowIfFailed();

private:
    void print(const std::string& line);
    bool mustStop();
    // KeyboardInterrupt interrupts; any other exception is kept to rethrow.
    void keep(py::error_already_set&& raised);
    bool stopping() const { return interrupted_ || failure_.has_value(); }

    // Written by the hooks only, on the solving thread, with the GIL held.
    bool pollSignals_;
    std::shared_ptr<const std::atomic<bool>> cancel_;
    std::optional<py::error_already_set> failure_;
    bool interrupted_ = false;
};

}  // namespace dorvpy
