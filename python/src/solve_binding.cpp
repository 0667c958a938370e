// _dorvqp.solve and its Result.
#include <pybind11/stl.h>

#include "arrays.h"
#include "bindings.h"
#include "cancel_token.h"
#include "dorvqp/solve.h"
#include "library_call.h"
#include "python_hooks.h"
#include "result_binding.h"
#include "settings_keywords.h"

namespace dorvpy {
namespace {
// The certificate's vectors when the status gives one (they may be empty:
// a problem without rows has no y), None otherwise.
py::object certificate(bool given, std::vector<double>&& v) {
    if (!given) return py::none();
    return toNumpy(std::move(v));
}
}  // namespace

PyResult toPython(dorvqp::Result&& r) {
    PyResult p;
    p.status = dorvqp::statusName(r.status);
    p.obj = r.objective;
    p.pres = r.primalResidual;
    p.dres = r.dualResidual;
    p.gap = r.gap;
    p.time = r.seconds;
    p.iters = r.iterations;
    p.x = toNumpy(std::move(r.x));
    p.y = toNumpy(std::move(r.y));
    p.z = toNumpy(std::move(r.z));
    const bool infeasible = r.status == dorvqp::Status::primal_infeasible;
    p.certificateY = certificate(infeasible, std::move(r.certificateY));
    p.certificateZ = certificate(infeasible, std::move(r.certificateZ));
    p.direction = certificate(r.status == dorvqp::Status::dual_infeasible, std::move(r.direction));
    return p;
}

namespace {

PyResult solve(const py::tuple& P, const Doubles& q, const py::tuple& A, const Doubles& l, const Doubles& u,
               const Doubles& lb, const Doubles& ub, double r, bool maximize, const py::dict& keywords,
               bool pollSignals, const CancelToken* cancel) {
    dorvqp::Settings settings = settingsFrom(keywords);
    const dorvqp::Problem problem = problemFrom(P, q, A, l, u, lb, ub, r, maximize);
    PythonHooks hooks(settings, pollSignals, cancel ? cancel->flag() : nullptr);
    dorvqp::Result result = withoutGil([&] { return dorvqp::solve(problem, settings); });
    hooks.rethrowIfFailed();
    return toPython(std::move(result));
}

std::string describe(const PyResult& r) {
    return "Result(status='" + r.status + "', obj=" + py::repr(py::float_(r.obj)).cast<std::string>() +
           ", iters=" + std::to_string(r.iters) + ")";
}

}  // namespace

void registerSolve(py::module_& module) {
    py::class_<PyResult>(module, "Result", "What dorvqp.solve returns.")
        .def_readonly("status", &PyResult::status,
                      "'optimal', 'primal_infeasible', 'dual_infeasible', 'max_iterations', 'time_limit', "
                      "'interrupted' or 'numerical_error'")
        .def_readonly("x", &PyResult::x, "the solution, or the last iterate (empty if there was none)")
        .def_readonly("y", &PyResult::y, "row multipliers: P x + q + A'y + z = 0, y > 0 at the upper side")
        .def_readonly("z", &PyResult::z, "bound multipliers, 0 for a free variable")
        .def_readonly("obj", &PyResult::obj, "1/2 x'Px + q'x + r")
        .def_readonly("iters", &PyResult::iters)
        .def_readonly("time", &PyResult::time, "seconds of the solve")
        .def_readonly("pres", &PyResult::pres, "largest constraint violation, on the problem as given")
        .def_readonly("dres", &PyResult::dres, "largest entry of P x + q + A'y + z")
        .def_readonly("gap", &PyResult::gap, "|primal - dual objective|")
        .def_readonly("certificate_y", &PyResult::certificateY,
                      "primal_infeasible: y of a Farkas certificate A'y + z = 0 with negative support; else None")
        .def_readonly("certificate_z", &PyResult::certificateZ, "primal_infeasible: its z; else None")
        .def_readonly("direction", &PyResult::direction,
                      "dual_infeasible: d with P d = 0, q'd < 0 inside the constraints' recession cone; else None")
        .def("__repr__", &describe);
    module.def("solve", &solve, py::arg("P"), py::arg("q"), py::arg("A"), py::arg("l"), py::arg("u"),
               py::arg("lb"), py::arg("ub"), py::arg("r"), py::arg("maximize"), py::arg("settings"),
               py::arg("poll_signals"), py::arg("cancel"));
    module.def("default_settings", &defaultSettings);
    py::class_<CancelToken>(module, "CancelToken",
                            "A stop for solves on other threads: solve(..., cancel=token) ends with status "
                            "'interrupted' once token.cancel() is called, within one factorisation.")
        .def(py::init<>())
        .def("cancel", &CancelToken::cancel, "stop the solves that poll this token")
        .def("reset", &CancelToken::reset, "let the next solve run")
        .def_property_readonly("cancelled", &CancelToken::cancelled);
}

}  // namespace dorvpy
