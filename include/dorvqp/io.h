// Problem files in and solution files out.
#pragma once

#include <string>

#include "dorvqp/problem.h"
#include "dorvqp/result.h"

namespace dorvqp {

// A problem directory: P.mtx (n x n, 'coordinate real symmetric', one
// triangle), A.mtx (m x n, 'coordinate real general'), q.mtx, l.mtx, u.mtx
// (dense Matrix Market columns) and r.txt (one number). Repeated entries are
// refused. Throws BadInput naming the file and the fault.
DORVQP_API Problem readProblemDirectory(const std::string& directory);

// Any problem path the solver reads.
DORVQP_API Problem readProblem(const std::string& path);

// The solution file: a text file a script can read back, one value a line.
//
//     dorvqp-solution 1
//     problem NAME
//     status optimal
//     objective -99.96            (also primal_residual, dual_residual, gap,
//     iterations 9                 time_s: one "key value" line each)
//     x 0 2.0000000000000000 C1   (vector, zero-based index, value, name)
//     ...
//
// The vectors, in this order: x (n), y (m), z (n), then the certificate when
// there is one: farkas_y (m) and farkas_z (n), or ray (n). Values are written
// with 17 significant digits, so they read back exactly. A name is the
// problem's own (the rest of the line, spaces included) or x1.., r1.. when
// it has none. Throws BadInput when the file cannot be written.
DORVQP_API void writeSolution(const std::string& path, const Problem& problem, const Result& result);

// Reads a solution file back (names are not kept). Throws BadInput naming
// the line of a fault.
DORVQP_API Result readSolution(const std::string& path);

}  // namespace dorvqp
