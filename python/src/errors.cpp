// dorvqp.Error, a ValueError, for every failure of the library, the host and
// the bindings' own checks: the message as the library words it, and the
// host's error identifier (None when the host raised nothing) as .identifier.
#include "bindings.h"
#include "dorvhost/host.h"
#include "dorvqp/problem.h"
#include "errors.h"
#include "hxexception.h"

namespace dorvpy {
namespace {

PyObject* errorType = nullptr;  // lives as long as the module

void raise(const std::string& message, py::object identifier) {
    py::object error = py::reinterpret_borrow<py::object>(errorType)(message);
    error.attr("identifier") = std::move(identifier);
    PyErr_SetObject(errorType, error.ptr());
}

}  // namespace

void registerErrors(py::module_& module) {
    errorType = PyErr_NewExceptionWithDoc(
        "dorvqp.Error",
        "Bad input or a failure of the library; .identifier is the host's error identifier, or None.",
        PyExc_ValueError, nullptr);
    if (!errorType) throw py::error_already_set();
    py::handle type(errorType);
    type.attr("identifier") = py::none();
    module.add_object("Error", type);
    py::register_exception_translator([](std::exception_ptr failure) {
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const dorvhost::HostError& e) {
            raise(e.text(), py::str(e.identifier()));
        } catch (const IUserException& e) {
            raise(e.message(), py::str(e.identifier()));
        } catch (const dorvqp::BadInput& e) {
            raise(e.what(), py::none());
        } catch (const BindingError& e) {
            raise(e.what(), py::none());
        }
    });
}

}  // namespace dorvpy
