// The final line of a solve and number formatting shared by the outputs.
#pragma once

#include <string>

#include "dorvqp/result.h"

namespace dorvqpcli {

// "%.10g" of a value.
std::string number(double value);
// A measure of a result: "unknown" for NaN (see dorvqp::Result), else number().
std::string measure(double value);
// status=... obj=... iters=... time_s=... pres=... dres=... gap=...
std::string finalLine(const dorvqp::Result& result);

}  // namespace dorvqpcli
