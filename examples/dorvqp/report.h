// The final line of a solve and number formatting shared by the outputs.
#pragma once

#include <cstdio>
#include <string>

#include "solver.h"

namespace dorvqp {

// "%.10g" of a value.
std::string number(double value);
// status=... obj=... iters=... time_s=... pres=... dres=... gap=...
std::string finalLine(const Result& result);

}  // namespace dorvqp
