// Problem files in and solution files out.
#pragma once

#include <functional>
#include <string>

#include "dorvqp/problem.h"
#include "dorvqp/result.h"

namespace dorvqp {

// A problem directory: P.mtx (n x n, 'coordinate real symmetric', one
// triangle), A.mtx (m x n, 'coordinate real general'), q.mtx, l.mtx, u.mtx
// (dense Matrix Market columns) and r.txt (one number). Repeated entries are
// refused. Throws BadInput naming the file and the fault.
DORVQP_API Problem readProblemDirectory(const std::string& directory);

// How problem files are read.
struct ReadOptions {
    // Integer and semi-continuous columns (MARKER INTORG/INTEND, bound types
    // BV, LI, UI, SC, SI) are refused, naming the first one, unless this is
    // set: then the continuous relaxation is read (BV as [0, 1], a marked
    // integer column without bounds as [0, 1], SC/SI x in {0} u [lb, ub] as
    // [min(lb, 0), ub]) with a warning.
    bool relaxIntegers = false;
    // Receives each warning about a file that is read anyway, as
    // "FILE:LINE: text": duplicate entries summed, an UP bound below 0 with no
    // LO (the lower bound becomes -inf), dropped objective rows, unused RHS,
    // RANGES or BOUNDS sets, a second section of P summed with the first. Warnings are dropped when empty.
    std::function<void(const std::string&)> warning;
};

// An MPS or QPS file, fixed or free layout (told apart by the file itself),
// plain or gzip-compressed. Sections NAME, OBJSENSE (MIN/MAX), ROWS (N, E,
// L, G; the first N row is the objective, later ones are dropped), COLUMNS,
// RHS (on the objective row: minus the constant r), RANGES, BOUNDS (UP, LO,
// FX, FR, MI, PL; bounds default to [0, inf)), then QUADOBJ or QSECTION (one
// triangle of P) or QMATRIX (all of P; the two triangles must agree), each at
// most once (a file with more than one sums them into P, with a warning),
// and ENDATA. Exponents may be written with D (1.5D3). Rows and columns keep
// their names. Throws BadInput naming the file, the line, the row or column
// and the fault (an infinite bound or side on the wrong side, LO 1e30, is
// refused there). The path "-" reads standard input to its end (messages then
// name it "stdin").
DORVQP_API Problem readMps(const std::string& path, const ReadOptions& options = {});

// The MPS reader on text in memory; `source` stands for the file in
// messages and names the problem when the text has no NAME.
DORVQP_API Problem parseMps(const std::string& text, const std::string& source, const ReadOptions& options = {});

// Any problem path the solver reads: a directory is a problem directory,
// any other file, and "-" (standard input), is read as MPS or QPS.
DORVQP_API Problem readProblem(const std::string& path, const ReadOptions& options = {});

// Writes the problem as a free-layout QPS file that readMps reads back to the
// same problem: the problem's names where they are unique and free of
// blanks, C1.., R1.. otherwise; a free row is an L row with RHS 1e30.
// Throws BadInput when the file cannot be written.
DORVQP_API void writeQps(const std::string& path, const Problem& problem);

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
