// Internals of the factor object MA57_RealLDLFactor, which is built on MUMPS
// (sequential, symmetric general mode: LDL^T with 1x1 and 2x2 pivots).
#pragma once

#include <dmumps_c.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hxlinalg.h"

namespace ma57 {

// Identifiers the factor object throws (IUserException).
extern const char* const tooManyAttemptsId;
extern const char* const solveErrorId;
extern const char* const invalidPatternId;

// The lower triangle of a compressed-column pattern as MUMPS wants it:
// one-based coordinates, plus where each kept entry sits in the caller's
// value array (entries above the diagonal are dropped).
struct LowerTriangle {
    MUMPS_INT n = 0;
    std::vector<MUMPS_INT> row;
    std::vector<MUMPS_INT> col;
    std::vector<std::int64_t> source;

    std::int64_t entries() const { return static_cast<std::int64_t>(row.size()); }
    // The values of the kept entries, gathered from the caller's array;
    // false when one of them is not finite.
    bool gather(const double* values, std::vector<double>& out) const;
};

// Checks the pattern (jc[0] = 0, jc nondecreasing, jc[n] = nnz, rows inside
// 0..n-1, n within MUMPS's 32-bit indices) and extracts the lower triangle.
// Throws IUserException(invalidPatternId) before anything is kept.
LowerTriangle lowerTriangle(const std::int64_t* ir, const std::int64_t* jc, std::int64_t n,
                            std::int64_t nnz);

// Normwise backward error ||b - A x||_inf / (||A||_inf ||x||_inf + ||b||_inf)
// of one column for the symmetric A held by its lower triangle and values;
// r receives b - A x.
double backwardError(const LowerTriangle& lower, const double* values, double normA,
                     const double* x, const double* b, std::vector<double>& r);
// ||A||_inf of that symmetric A.
double normInf(const LowerTriangle& lower, const double* values);

// Entries in factors as INFOG(20) and INFOG(29) give them: past 2^31 negated,
// in millions.
inline std::int64_t factorEntries(int infogSlot) {
    return infogSlot >= 0 ? infogSlot : -static_cast<std::int64_t>(infogSlot) * 1000000;
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One MUMPS instance: initialised on construction, freed on destruction.
class MumpsInstance {
public:
    MumpsInstance();
    ~MumpsInstance();
    MumpsInstance(const MumpsInstance&) = delete;
    MumpsInstance& operator=(const MumpsInstance&) = delete;

    DMUMPS_STRUC_C& id() { return id_; }
    // Runs one job and returns INFOG(1).
    int run(int job);
    int infog(int i) const { return id_.infog[i - 1]; }
    double rinfog(int i) const { return id_.rinfog[i - 1]; }
    int& icntl(int i) { return id_.icntl[i - 1]; }
    double& cntl(int i) { return id_.cntl[i - 1]; }

private:
    DMUMPS_STRUC_C id_;
};

// Orderings the analysis may use, as ICNTL(7) names them; METIS's is computed
// here (libmetis) and handed in as a given permutation.
enum class Ordering { Amd = 0, Given = 1, Amf = 2, Scotch = 3, Pord = 4 };

// An analysis with the instance that holds it.
struct Analysis {
    std::unique_ptr<MumpsInstance> mumps;
    std::vector<MUMPS_INT> permutation;   // kept alive for a given ordering
    int ordering = -1;                    // INFOG(7): ordering MUMPS used
    double predictedCost = 0.0;           // predicted factorisation time, flop units
    double seconds = 0.0;                 // of this analysis
    int workspacePercent = 20;            // ICNTL(14) its factorisations need
};

// Analyses the triangle with its values (the kept entries', in the
// triangle's order) under each candidate ordering; the successful ones come
// back sorted by predicted factorisation time, cheapest first. lastError is
// INFOG(1) of the last analysis that failed.
std::vector<Analysis> analyseCandidates(const LowerTriangle& lower, const double* values,
                                        int& lastError);

// Factorisation time, in the flop units of predictedCost, of the factors an
// instance holds: from the elimination's flops and entries, which count the
// delayed pivots the analysis cannot foresee.
double factoredCost(const MumpsInstance& mumps);

// Points an instance at the triangle and its values (MUMPS reads them again at
// every job, so they must stay where they are meanwhile).
void bindMatrix(MumpsInstance& mumps, const LowerTriangle& lower, const double* values);

// Fill-reducing permutation of the symmetric pattern by METIS nested
// dissection, one-based as MUMPS's PERM_IN: perm[i] is the position of i.
std::vector<MUMPS_INT> metisOrdering(const LowerTriangle& lower);

}  // namespace ma57
