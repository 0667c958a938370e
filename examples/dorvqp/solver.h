// Entry point: solves one QP with a Mehrotra predictor-corrector interior-point
// method on the scaled problem, reporting on the original one.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "problem.h"

namespace dorvqp {

enum class Status { optimal, primal_infeasible, dual_infeasible, max_iterations, time_limit, numerical_error };
const char* statusName(Status status);

struct Settings {
    int maxIterations = 200;
    double timeLimit = 0.0;        // seconds; 0 means none
    double tolerance = 1e-9;       // absolute primal and dual residual
    double gapTolerance = 1e-9;    // relative objective gap
    double infeasibilityTolerance = 1e-9;
    int ruizIterations = 25;
    std::FILE* log = nullptr;      // one line per iteration when set
};

struct Result {
    Status status = Status::numerical_error;
    double objective = 0.0;
    int iterations = 0;
    double seconds = 0.0;
    double primalResidual = 0.0;
    double dualResidual = 0.0;
    double gap = 0.0;
    std::vector<double> x;  // original variables
};

Result solve(const Problem& problem, const Settings& settings);

}  // namespace dorvqp
