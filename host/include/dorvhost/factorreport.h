// What the stand-in host's factor object chose and spent, for the kkt-factor
// tool and the benchmarks (the library reads none of it).
#pragma once

#include "hxlinalg.h"

namespace dorvhost {

struct FactorReport {
    int ordering = -1;              // MUMPS's INFOG(7) of the kept analysis; -1 none
    int orderingsCompared = 0;      // orderings analysed to choose it
    double analysisSeconds = 0.0;   // the kept analysis alone
    // Everything the first factorisation spent choosing: every analysis (the
    // kept one included) and the trial factorisations it did not keep.
    double comparisonSeconds = 0.0;
    int factorAttempts = 0;         // of the last numeric factorisation
    int workspacePercent = 0;       // ICNTL(14) in use now
    // Of the last numeric factorisation, in MB: the most any one process
    // used (INFOG(21)) and all processes together (INFOG(22)).
    int factorMemoryMaxMB = 0;
    int factorMemoryTotalMB = 0;
    int analysisKind = 0;           // INFOG(32): 1 sequential, 2 parallel; 0 none
};

FactorReport factorReport(const MA57_RealLDLFactor& factor);

// MUMPS's name of an INFOG(7) ordering code ("amd", "scotch", ...).
const char* orderingName(int code);

}  // namespace dorvhost
