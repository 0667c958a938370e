// Failures found by the bindings themselves (not by the library or the host).
#pragma once

#include <stdexcept>

namespace dorvpy {

// Raised in Python as dorvqp.Error (a ValueError) with no identifier.
class BindingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace dorvpy
