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
};

FactorReport factorReport(const MA57_RealLDLFactor& factor);

// MUMPS's name of an INFOG(7) ordering code ("amd", "scotch", ...).
const char* orderingName(int code);

}  // namespace dorvhost
