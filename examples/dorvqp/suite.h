// --suite: solves every problem directory under a root, prints a table and
// "solved N/M", and writes the table as CSV (and optionally a PNG profile).
#pragma once

#include <cstdint>
#include <string>

#include "solver.h"

namespace dorvqp {

// One line of the table.
struct SuiteRow {
    std::string name;
    std::int64_t n = 0, m = 0;
    std::string status;
    double objective = 0.0;
    bool hasReference = false;
    double reference = 0.0;
    double error = 0.0;  // |objective - reference| / max(1, |reference|)
    int iterations = 0;
    double seconds = 0.0;
    bool solved = false;
};

struct SuiteOptions {
    std::string root;
    std::string objectivesFile;  // default: ROOT/objectives.txt when present
    std::string csvFile;         // default: none
    std::string profileFile;     // PNG drawn from the CSV; default: none
    Settings settings;
};

// A problem counts as solved when it ends optimal and its objective matches
// the reference within this (relative, absolute below 1 in magnitude).
constexpr double objectiveTolerance = 1e-6;

// Returns the exit code: 0 when every problem is solved, 1 otherwise, 2 when
// the root or the objectives file cannot be read.
int runSuite(const SuiteOptions& options);

}  // namespace dorvqp
