// What the stand-in host's factor object chose and spent, for the kkt-factor
// tool and the benchmarks (the library reads none of it).
#pragma once

#include <cstdint>
#include <vector>

#include "hxlinalg.h"

namespace dorvhost {

struct FactorReport {
    int ordering = -1;              // MUMPS's INFOG(7) of the kept analysis; -1 none
    // The kept candidate: a MUMPS ordering ("amd", "qamd", ...), "metis",
    // "amd-dense-last" / "metis-dense-last" (the quasi-dense rows set aside
    // and ordered last), "qamd-amalgamated" (QAMD's tree with tiny nodes
    // merged further); "none".
    const char* orderingLabel = "none";
    int orderingsCompared = 0;      // orderings analysed to choose it
    int treeNodes = 0;              // INFOG(6): nodes of its assembly tree
    double analysisSeconds = 0.0;   // the kept analysis alone
    double analysesSeconds = 0.0;   // all the analyses, the kept one included
    // Everything the first factorisation spent choosing: every analysis (the
    // kept one included) and the trial factorisations it did not keep.
    double comparisonSeconds = 0.0;
    // Of the last numeric factorisation: its attempts; the last workspace
    // error it retried after (MUMPS's INFO(1), 0 none) with INFO(2); the
    // delayed pivots (INFOG(13)) of its last attempt.
    int factorAttempts = 0;
    int lastShortage = 0;
    int lastShortageDetail = 0;
    int delayedPivots = 0;
    int workspacePercent = 0;       // ICNTL(14) in use now
    // Of the last numeric factorisation, in MB: the most any one process
    // used (INFOG(21)) and all processes together (INFOG(22)).
    int factorMemoryMaxMB = 0;
    int factorMemoryTotalMB = 0;
    int analysisKind = 0;           // INFOG(32): 1 sequential, 2 parallel; 0 none
    std::int64_t workspaceEstimate = 0;   // INFO(8): the real array the analysis asks for
};

FactorReport factorReport(const MA57_RealLDLFactor& factor);

// The rows (zero-based) whose pivots the last factorisation of the
// positive-definite mode found null, in the order it found them; empty in
// the indefinite mode, whose null pivots MUMPS keeps to itself.
std::vector<std::int64_t> nullPivotRows(const MA57_RealLDLFactor& factor);

// MUMPS's name of an INFOG(7) ordering code ("amd", "scotch", ...).
const char* orderingName(int code);

// METIS's nested dissection of a pattern (as symbolicFactorization takes it)
// as MUMPS's PERM_IN: one-based, [i] the position of variable i. Empty when
// METIS fails. Throws IUserException "KORVEX:symIndefFactor:invalidPattern"
// for a bad pattern.
std::vector<int> metisPositions(const std::int64_t* ir, const std::int64_t* jc, std::int64_t n,
                                std::int64_t nnz);

}  // namespace dorvhost
