// The state behind one MA57_RealLDLFactor: the kept pattern and values, the
// analysis chosen at the first factorisation, and the MUMPS work on them.
#pragma once

#include <chrono>

#include <memory>

#include "cholesky.h"
#include "ma57_internal.h"

struct MA57_RealLDLFactor::Impl {
    ma57::LowerTriangle lower;
    ma57::Analysis analysis;      // none until the first factorisation
    // The positive-definite mode (ICNTL(7) = 2 at symbolicFactorization):
    // the Cholesky factorisation, analysed with the pattern, instead of MUMPS.
    std::unique_ptr<ma57::Cholesky> cholesky;
    bool definite = false;
    std::vector<double> values;   // the kept entries' values, in the triangle's order
    bool patternKept = false;
    bool factored = false;
    double normA = -1.0;          // of the factorised values, for backward errors; < 0 not yet
    // What the first factorisation spent choosing the ordering.
    int orderingsCompared = 0;
    double analysesSeconds = 0.0;     // the analyses alone
    double comparisonSeconds = 0.0;
    int lastAttempts = 0;         // of the last factorisation
    double lastSeconds = 0.0;     // its last attempt alone
    int lastShortage = 0;         // its last workspace error (INFO(1)), 0 none
    int lastShortageDetail = 0;   // with INFO(2)
    int lastDelayedPivots = 0;    // INFOG(13) of its last attempt

    // Factorises with the analysis, enlarging its workspace by what MUMPS
    // reports missing while it asks for more (the enlarged size stays for
    // later factorisations), in at most maxAttempts attempts. Polls the stop
    // predicate before each attempt. Returns INFOG(1).
    int factorWithRetries(ma57::Analysis& with, double pivotThreshold, int maxAttempts);
    // Analyses under every candidate ordering, factorises with the most
    // promising ones and keeps in `analysis` the one whose factors cost
    // least by their own statistics (ma57::factoredCost). Returns INFOG(1) of
    // the kept factorisation, or of the last failure (analysis or
    // factorisation) when none succeeded.
    int analyseAndFactor(double pivotThreshold);
    // Overwrites k right-hand sides with the solutions. Returns INFOG(1).
    int solveInPlace(double* x, std::int64_t k);
    // Iterative refinement, at most maxSteps steps, of the k solutions x of
    // A x = b where a column's backward error is too large; a step is kept
    // only where it helps (with null pivots the residual may not shrink).
    // Returns INFOG(1).
    int refine(const double* b, double* x, std::int64_t k, std::int64_t maxSteps);
};
