// Internals of the factor object MA57_RealLDLFactor, which is built on MUMPS
// (sequential, symmetric general mode: LDL^T with 1x1 and 2x2 pivots).
#pragma once

#include <dmumps_c.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hxlinalg.h"

namespace ma57 {

// Attempts of one factorisation, workspace retries included.
constexpr int kMaxAttempts = 8;

// Identifiers the factor object throws (IUserException).
extern const char* const tooManyAttemptsId;
extern const char* const solveErrorId;
extern const char* const invalidPatternId;
extern const char* const stoppedId;

// Thrown inside the MUMPS work when the stop predicate (dorvhost::FactorStop)
// asks to stop; numericFactorization turns it into IUserException(stoppedId).
struct StopRequest {
    const char* where;
};
// Asks the installed stop predicate, if any; throws StopRequest{where} when
// it says stop.
void pollStop(const char* where);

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

// A count as MUMPS's 32-bit slots give it (entries in factors, workspace
// sizes): past 2^31 negated, in millions.
inline std::int64_t mumpsCount(int slot) {
    return slot >= 0 ? slot : -static_cast<std::int64_t>(slot) * 1000000;
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class MumpsCopy;

// One MUMPS instance: initialised on construction, freed on destruction, on
// the copy of MUMPS it was given (mumps_copies.h).
class MumpsInstance {
public:
    MumpsInstance();
    ~MumpsInstance();
    MumpsInstance(const MumpsInstance&) = delete;
    MumpsInstance& operator=(const MumpsInstance&) = delete;

    DMUMPS_STRUC_C& id() { return id_; }
    // Runs one job and returns INFOG(1). An analysis with Scotch reseeds it
    // first (reproducibleScotch).
    int run(int job, bool reproducibleScotch = false);
    int infog(int i) const { return id_.infog[i - 1]; }
    double rinfog(int i) const { return id_.rinfog[i - 1]; }
    int& icntl(int i) { return id_.icntl[i - 1]; }
    double& cntl(int i) { return id_.cntl[i - 1]; }

private:
    MumpsCopy& copy_;
    DMUMPS_STRUC_C id_;
};

// Orderings the analysis may use, as ICNTL(7) names them. Given ones are
// computed here and handed in as a permutation (PERM_IN).
enum class Ordering { Amd = 0, Given = 1, Amf = 2, Scotch = 3, Pord = 4, Qamd = 6 };

// The symmetric graph of a pattern: zero-based adjacency lists, sorted,
// without self loops or repeated edges; i's neighbours are
// adjacent[start[i]] to adjacent[start[i+1] - 1].
struct Graph {
    MUMPS_INT n = 0;
    std::vector<MUMPS_INT> start{0};
    std::vector<MUMPS_INT> adjacent;
    MUMPS_INT degree(MUMPS_INT i) const { return start[i + 1] - start[i]; }
};
// False (graph untouched) when the lists would exceed 32-bit offsets, which
// the ordering libraries here take.
bool symmetricGraph(const LowerTriangle& lower, Graph& graph);
// Per vertex, whether it is quasi-dense: more neighbours than
// max(16, 10 sqrt(n)), the rule of approximate minimum degree orderings.
// Such rows (a constraint over every variable) make a minimum-degree
// ordering that keeps them in the graph quadratic in their degree.
std::vector<char> quasiDenseVertices(const Graph& graph);

// Held around every call that may run METIS (its random numbers come from one
// generator of the process): the given orderings, the Cholesky's analysis.
std::mutex& metisLock();

// How a given ordering is computed: nested dissection by METIS (which this
// MUMPS lacks), or approximate minimum degree (SuiteSparse AMD).
enum class GivenBy { None, Metis, Amd };

// A given ordering: PERM_IN (one-based, position[i] the position of vertex
// i) and explicit zero entries to add to the pattern (one-based, row >
// column) that chain vertices with the same structure, so that MUMPS's
// tree amalgamates them.
struct GivenOrder {
    std::vector<MUMPS_INT> position;
    std::vector<MUMPS_INT> linkRow, linkCol;
};
// The graph ordered by `by` without the vertices marked in `last`, which
// follow in their own order. Vertices whose only neighbours are marked come
// first, grouped by those neighbours and chained: without the marked ones
// they are isolated, and each would be a node of its own, of the same front
// (an arrow matrix of n variables and a few dense rows: n nodes, where
// MUMPS's own minimum degree finds supervariables). position is empty when
// the ordering library fails.
GivenOrder givenOrdering(const Graph& graph, GivenBy by, const std::vector<char>& last);

// An analysis with the instance that holds it.
struct Analysis {
    std::unique_ptr<MumpsInstance> mumps;
    GivenOrder given;                     // kept alive for a given ordering
    // With links: the triangle's coordinates and the links', and room for
    // their values, which MUMPS reads at every job.
    std::vector<MUMPS_INT> row, col;
    std::vector<double> linkedValues;
    int ordering = -1;                    // INFOG(7): ordering MUMPS used
    const char* label = "none";           // the candidate's name
    double predictedCost = 0.0;           // predicted factorisation time, flop units
    double seconds = 0.0;                 // of this analysis
    int workspacePercent = 20;            // ICNTL(14) its factorisations need
    double lastThreshold = 0.0;           // CNTL(1) of its last factorisation, 0 before any
    int workspaceEstimate = 0;            // INFO(8): entries of the real array, by the analysis
};

// Analyses the triangle with its values (the kept entries', in the
// triangle's order) under each candidate ordering; the successful ones come
// back sorted by predicted factorisation time, cheapest first. lastError is
// INFOG(1) of the last analysis that failed. Polls the stop predicate
// before each analysis.
std::vector<Analysis> analyseCandidates(const LowerTriangle& lower, const double* values,
                                        int& lastError);

// Factorisation time, in the flop units of predictedCost, of the factors an
// instance holds: from the elimination's flops and entries, which count the
// delayed pivots the analysis cannot foresee.
double factoredCost(const MumpsInstance& mumps);

// Points the analysis's instance at the triangle and its values, with the
// given ordering's links (MUMPS reads them again at every job, so they must
// stay where they are meanwhile).
void bindMatrix(Analysis& analysis, const LowerTriangle& lower, const double* values);

}  // namespace ma57
