// --suite: solves every problem directory under a root, prints a table and
// "solved N/M", and writes the table as CSV (and optionally a PNG profile).
#pragma once

#include "options.h"

namespace dorvqpcli {

// A problem counts as solved when it ends optimal and, where it has a
// reference objective, matches it within this (relative, absolute below 1 in
// magnitude).
constexpr double objectiveTolerance = 1e-6;

// Returns the exit code: 0 when every problem is solved, 1 otherwise, 2 when
// the root or the objectives file cannot be read.
int runSuite(const Options& options);

}  // namespace dorvqpcli
