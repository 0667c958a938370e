// _dorvqp.Solver: dorvqp::Solver for Python, one solve or update at a time
// per object (its own lock), different objects at the same time.
#include <pybind11/stl.h>

#include <memory>
#include <mutex>
#include <optional>

#include "arrays.h"
#include "bindings.h"
#include "dorvqp/solver.h"
#include "library_call.h"
#include "python_hooks.h"
#include "result_binding.h"
#include "settings_keywords.h"

namespace dorvpy {
namespace {

std::optional<std::vector<double>> optionalVector(const std::optional<Doubles>& array) {
    if (!array) return std::nullopt;
    return toVector(*array);
}

class Solver {
public:
    Solver(const py::tuple& P, const Doubles& q, const py::tuple& A, const Doubles& l, const Doubles& u,
           const Doubles& lb, const Doubles& ub, double r, bool maximize, const py::dict& keywords) {
        dorvqp::Settings settings = settingsFrom(keywords);
        dorvqp::Problem problem = problemFrom(P, q, A, l, u, lb, ub, r, maximize);
        // Installed once; each solve says whether it polls signals.
        hooks_ = std::make_unique<PythonHooks>(settings, true);
        withoutGil([&] { solver_ = std::make_unique<dorvqp::Solver>(std::move(problem), std::move(settings)); });
    }

    PyResult solve(bool pollSignals) {
        dorvqp::Result result = withoutGil([&] {
            const std::lock_guard<std::mutex> lock(mutex_);
            hooks_->begin(pollSignals);
            return solver_->solve();
        });
        hooks_->rethrowIfFailed();
        return toPython(std::move(result));
    }

    void updateVectors(const std::optional<Doubles>& q, const std::optional<Doubles>& l,
                       const std::optional<Doubles>& u, const std::optional<Doubles>& lb,
                       const std::optional<Doubles>& ub, std::optional<double> r) {
        dorvqp::VectorUpdate update{optionalVector(q), optionalVector(l), optionalVector(u),
                                    optionalVector(lb), optionalVector(ub), r};
        withoutGil([&] {
            const std::lock_guard<std::mutex> lock(mutex_);
            solver_->updateVectors(update);
        });
    }

    void updateValues(const Doubles& pValues, const Doubles& aValues) {
        const std::vector<double> p = toVector(pValues), a = toVector(aValues);
        withoutGil([&] {
            const std::lock_guard<std::mutex> lock(mutex_);
            solver_->updateValues(p, a);
        });
    }

    // No lock: the solve in progress holds it.
    void cancel() { solver_->cancel(); }

private:
    std::mutex mutex_;
    std::unique_ptr<PythonHooks> hooks_;
    std::unique_ptr<dorvqp::Solver> solver_;
};

}  // namespace

void registerSolver(py::module_& module) {
    py::class_<Solver>(module, "Solver")
        .def(py::init<const py::tuple&, const Doubles&, const py::tuple&, const Doubles&, const Doubles&,
                      const Doubles&, const Doubles&, double, bool, const py::dict&>(),
             py::arg("P"), py::arg("q"), py::arg("A"), py::arg("l"), py::arg("u"), py::arg("lb"), py::arg("ub"),
             py::arg("r"), py::arg("maximize"), py::arg("settings"))
        .def("solve", &Solver::solve, py::arg("poll_signals"))
        .def("update_vectors", &Solver::updateVectors, py::arg("q"), py::arg("l"), py::arg("u"), py::arg("lb"),
             py::arg("ub"), py::arg("r"))
        .def("update_values", &Solver::updateValues, py::arg("Px"), py::arg("Ax"))
        .def("cancel", &Solver::cancel);
}

}  // namespace dorvpy
