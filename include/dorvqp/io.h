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
//     variables 2                 (n, the length of x, z, farkas_z and ray)
//     rows 3                      (m, the length of y and farkas_y)
//     objective -99.96            (also primal_residual, dual_residual, gap,
//     iterations 9                 time_s: one "key value" line each)
//     x 0 2.0000000000000000 C1   (vector, zero-based index, value, name)
//     ...
//     end
//
// The vectors, in this order: x (n), y (m), z (n), then the certificate when
// there is one: farkas_y (m) and farkas_z (n), or ray (n); a vector the
// result does not hold has no lines. Values are written with 17 significant
// digits, so they read back exactly (inf, -inf and nan as such). A name is
// the problem's own (the rest of the line, spaces included, line breaks made
// spaces) or x1.., r1.. when it has none. The last line, "end", tells a
// complete file from one cut short. Throws BadInput, before touching the
// file, when a vector of the result has neither no entries nor its length,
// and when the file cannot be written.
DORVQP_API void writeSolution(const std::string& path, const Problem& problem, const Result& result);

// Reads a solution file back (names are not kept). Throws BadInput naming
// the line of a fault: a line out of order or repeated, a value that is not
// a number, a vector longer or shorter than its length, no 'end' line.
DORVQP_API Result readSolution(const std::string& path);

}  // namespace dorvqp
