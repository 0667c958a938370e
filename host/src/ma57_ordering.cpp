// Ordering choice: MUMPS's automatic choice is far from the best on many KKT
// matrices (AMF where nested dissection needs 3x fewer flops, and the other way
// round), so the analysis is run with each candidate and the candidates are
// ranked by predicted factorisation time (the trial factorisations that pick
// among the first ones are in ma57_state.cpp). Every step is reproducible: the
// same matrix gets the same ordering, whatever the machine's load.
#include <metis.h>
#include <stdint.h>   // scotch.h needs the fixed-width types first
#include <scotch/scotch.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "ma57_internal.h"

namespace ma57 {
namespace {

constexpr int kJobAnalyse = 1;

// Factorisation time in flop units, from an assembly tree's statistics. Flops
// alone mislead: MUMPS spends a fixed overhead on every node of the tree and
// some on every entry of the factors, which dominate on long chains of tiny
// fronts (AMD on LISWET1 or YAO: 20x fewer flops than nested dissection, 4x
// slower). Weights fitted to factorisation times of the KKT matrices.
constexpr double kFlopsPerNode = 30000.0;
constexpr double kFlopsPerFactorEntry = 100.0;

double treeCost(double flops, int nodes, int factorEntriesSlot) {
    const double entries = static_cast<double>(factorEntries(factorEntriesSlot));
    return flops + kFlopsPerNode * nodes + kFlopsPerFactorEntry * entries;
}

// Before the factorisation: the analysis's estimates (flops, entries).
double predictedCost(const MumpsInstance& mumps) {
    return treeCost(mumps.rinfog(1), mumps.infog(6), mumps.infog(20));
}

// Scotch draws random numbers, and with several threads its orderings depend
// on their timing too: one thread and the same seed before every analysis
// give the same ordering for the same matrix in every run.
void makeScotchReproducible() {
    constexpr SCOTCH_Num kSeed = 1;
    setenv("SCOTCH_PTHREAD_NUMBER", "1", 1);
    SCOTCH_randomSeed(kSeed);
    SCOTCH_randomReset();
}

// A given ordering bypasses MUMPS's compression of 2x2 pivots, and its flop
// estimate then ignores the delayed pivots a zero diagonal causes (4x to 6x
// off on the interior-point KKT matrices): METIS competes only when every
// diagonal entry is nonzero.
bool diagonalFullyNonzero(const LowerTriangle& lower, const double* values) {
    std::vector<char> seen(static_cast<std::size_t>(lower.n), 0);
    for (std::size_t k = 0; k < lower.row.size(); ++k)
        if (lower.row[k] == lower.col[k] && values[k] != 0.0) seen[lower.row[k] - 1] = 1;
    return std::all_of(seen.begin(), seen.end(), [](char c) { return c != 0; });
}

struct Candidate {
    Ordering ordering;
    bool viaMetis;
};

// PORD ends the process ("no valid number of stages in multisector") on a
// complete graph, a dense matrix of any order, and on small ones; its analysis
// takes 5x to 10x as long as AMD's, and on the KKT set it won only below
// order 1000. So it competes on mid-sized matrices that cannot be dense: fewer
// off-diagonal entries than a complete graph has edges (repeated entries count
// double, which only errs on the safe side).
bool pordApplies(const LowerTriangle& lower) {
    const std::int64_t n = lower.n;
    if (n < 100 || n > 5000) return false;
    std::int64_t offDiagonal = 0;
    for (std::size_t k = 0; k < lower.row.size(); ++k) offDiagonal += lower.row[k] != lower.col[k];
    return offDiagonal < n * (n - 1) / 2;
}

}  // namespace

std::vector<MUMPS_INT> metisOrdering(const LowerTriangle& lower) {
    const idx_t n = lower.n;
    // Adjacency of the symmetric graph without self loops or repeated edges.
    std::vector<std::vector<idx_t>> neighbours(static_cast<std::size_t>(n));
    for (std::size_t k = 0; k < lower.row.size(); ++k) {
        idx_t i = lower.row[k] - 1, j = lower.col[k] - 1;
        if (i == j) continue;
        neighbours[i].push_back(j);
        neighbours[j].push_back(i);
    }
    std::vector<idx_t> xadj(static_cast<std::size_t>(n) + 1, 0), adjncy;
    for (idx_t i = 0; i < n; ++i) {
        auto& list = neighbours[i];
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        adjncy.insert(adjncy.end(), list.begin(), list.end());
        xadj[i + 1] = static_cast<idx_t>(adjncy.size());
    }
    std::vector<idx_t> perm(static_cast<std::size_t>(n)), iperm(static_cast<std::size_t>(n));
    idx_t nvtxs = n;
    if (METIS_NodeND(&nvtxs, xadj.data(), adjncy.data(), nullptr, nullptr, perm.data(),
                     iperm.data()) != METIS_OK)
        return {};
    // iperm[i] is the new position of vertex i: MUMPS's PERM_IN, one-based.
    std::vector<MUMPS_INT> position(static_cast<std::size_t>(n));
    for (idx_t i = 0; i < n; ++i) position[i] = static_cast<MUMPS_INT>(iperm[i] + 1);
    return position;
}

std::vector<Analysis> analyseCandidates(const LowerTriangle& lower, const double* values,
                                        int& lastError) {
    static const Candidate candidates[] = {
        {Ordering::Amd, false},
        {Ordering::Amf, false},
        {Ordering::Scotch, false},
        {Ordering::Pord, false},
        {Ordering::Given, true},
    };
    const bool tryMetis = diagonalFullyNonzero(lower, values);
    const bool tryPord = pordApplies(lower);
    std::vector<Analysis> analysed;
    lastError = 0;
    for (const Candidate& candidate : candidates) {
        if (candidate.viaMetis && !tryMetis) continue;
        if (candidate.ordering == Ordering::Pord && !tryPord) continue;
        Analysis trial;
        trial.mumps = std::make_unique<MumpsInstance>();
        MumpsInstance& mumps = *trial.mumps;
        auto start = std::chrono::steady_clock::now();   // METIS's own time included
        if (candidate.viaMetis) {
            trial.permutation = metisOrdering(lower);
            if (trial.permutation.empty()) continue;
        }
        if (candidate.ordering == Ordering::Scotch) makeScotchReproducible();
        bindMatrix(mumps, lower, values);
        mumps.icntl(7) = static_cast<int>(candidate.ordering);
        if (candidate.viaMetis) mumps.id().perm_in = trial.permutation.data();
        int status = mumps.run(kJobAnalyse);
        trial.seconds = secondsSince(start);
        if (status < 0) {
            lastError = status;
            continue;
        }
        trial.ordering = mumps.infog(7);
        trial.predictedCost = predictedCost(mumps);
        analysed.push_back(std::move(trial));
    }
    std::stable_sort(analysed.begin(), analysed.end(), [](const Analysis& x, const Analysis& y) {
        return x.predictedCost < y.predictedCost;
    });
    return analysed;
}

double factoredCost(const MumpsInstance& mumps) {
    return treeCost(mumps.rinfog(3), mumps.infog(6), mumps.infog(29));
}

void bindMatrix(MumpsInstance& mumps, const LowerTriangle& lower, const double* values) {
    DMUMPS_STRUC_C& id = mumps.id();
    id.n = lower.n;
    id.nnz = lower.entries();
    id.irn = const_cast<MUMPS_INT*>(lower.row.data());
    id.jcn = const_cast<MUMPS_INT*>(lower.col.data());
    id.a = const_cast<double*>(values);
}

}  // namespace ma57
