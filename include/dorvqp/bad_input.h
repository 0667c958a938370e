// The one exception the solver's interface throws.
#pragma once

#include <stdexcept>

#include "dorvqp/export.h"

namespace dorvqp {

// Input that cannot describe a QP, or settings outside their range. what()
// names the source (problem, file, line where there is one; the field of
// Settings) and the fault.
class DORVQP_API BadInput : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace dorvqp
