// Ordering choice: MUMPS's automatic choice is far from the best on many KKT
// matrices (AMF where nested dissection needs 3x fewer flops, and the other way
// round, Scotch at 1e5x the flops of QAMD on quasi-dense rows), so the
// analysis is run with each candidate and the candidates are ranked by
// predicted factorisation time (the trial factorisations that pick
// among the first ones are in ma57_state.cpp). Every step is reproducible: the
// same matrix gets the same ordering, whatever the machine's load.
#include <algorithm>
#include <chrono>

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
    const double entries = static_cast<double>(mumpsCount(factorEntriesSlot));
    return flops + kFlopsPerNode * nodes + kFlopsPerFactorEntry * entries;
}

// Before the factorisation: the analysis's estimates (flops, entries).
double predictedCost(const MumpsInstance& mumps) {
    return treeCost(mumps.rinfog(1), mumps.infog(6), mumps.infog(20));
}

bool diagonalFullyNonzero(const LowerTriangle& lower, const double* values) {
    std::vector<char> seen(static_cast<std::size_t>(lower.n), 0);
    for (std::size_t k = 0; k < lower.row.size(); ++k)
        if (lower.row[k] == lower.col[k] && values[k] != 0.0) seen[lower.row[k] - 1] = 1;
    return std::all_of(seen.begin(), seen.end(), [](char c) { return c != 0; });
}

// MUMPS merges a node into its parent only where the merge adds fewer
// explicit zeros than KEEP(1) percent of the merged front (5 by default).
// Trees of one-variable nodes then stay as they are (BOYD2's KKT matrices: a
// node per row, fronts of 3 to 6), and the fixed cost of every node
// dominates factorisations and solves. At 18 to 20 percent BOYD2's nodes fall
// to a third or a half, and its factorisation and solve times with them;
// from 14, and again from 22, merges feed on themselves (fronts that absorbed
// a few tiny children take in the next ones: fronts of 1e4 rows), which the
// predicted cost of the candidate shows, so it then loses to the plain tree.
constexpr int kRelaxedAmalgamation = 20;
constexpr int kDefaultAmalgamation = 0;   // KEEP(1) as MUMPS sets it

// The relaxed candidate is analysed only after a tree of tiny nodes: more
// nodes than half the rows, and no front above kTinyFront. Elsewhere merging
// saves little, and where fronts are larger merges feed on themselves at
// every KEEP(1) from 16 to 20 (BOYD1's KKT matrix: fronts up to 146, a front
// of 1e5 rows after 15 s of analysis).
constexpr int kTinyFront = 16;

bool tinyNodes(const MumpsInstance& mumps, MUMPS_INT n) {
    return 2 * static_cast<std::int64_t>(mumps.infog(6)) > n && mumps.infog(5) <= kTinyFront;
}

struct Candidate {
    Ordering ordering;
    GivenBy given;
    const char* label;
    int amalgamation = kDefaultAmalgamation;   // KEEP(1), or MUMPS's own
};

// PORD ends the process ("no valid number of stages in multisector") on a
// complete graph, a dense matrix of any order, and on small ones; its analysis
// takes 5x to 10x as long as AMD's, and on the KKT set it won only below
// order 1000. So it competes on mid-sized matrices that cannot be dense: fewer
// edges than a complete graph has.
bool pordApplies(const Graph& graph) {
    const std::int64_t n = graph.n;
    if (n < 100 || n > 5000) return false;
    return static_cast<std::int64_t>(graph.adjacent.size()) < n * (n - 1);
}

// Whether the quasi-dense rows make the orderings that keep them in the
// graph costly: their analysis grows with the sum of the squared degrees of
// those rows (BOYD1: 4e10, AMD 19 s; a row over all 10 000 variables, 1e8,
// costs a small fraction of a second). Below the bound the usual candidates
// compete as they always have.
constexpr double kDenseAnalysisBudget = 1e9;

bool denseRowsCostly(const Graph& graph) {
    const std::vector<char> dense = quasiDenseVertices(graph);
    double work = 0.0;
    for (MUMPS_INT i = 0; i < graph.n; ++i)
        if (dense[i]) work += static_cast<double>(graph.degree(i)) * graph.degree(i);
    return work > kDenseAnalysisBudget;
}

// Which orderings compete. Quasi-dense rows (a constraint over most
// variables) cost the orderings that keep them in the graph time quadratic in
// their degree: AMD and AMF 40x QAMD's analysis on BOYD1, and Scotch's
// separators there need 1e5x the flops. With such rows only the orderings
// that set them aside compete: QAMD, and AMD and METIS on the rest of the
// graph with the rows last; their analyses cost a few times the cheapest.
std::vector<Candidate> candidatesFor(const Graph& graph, bool hasDenseRows, bool tryGiven) {
    std::vector<Candidate> list;
    if (hasDenseRows) {
        list.push_back({Ordering::Qamd, GivenBy::None, "qamd"});
        list.push_back({Ordering::Qamd, GivenBy::None, "qamd-amalgamated", kRelaxedAmalgamation});
        if (tryGiven) {
            list.push_back({Ordering::Given, GivenBy::Amd, "amd-dense-last"});
            list.push_back({Ordering::Given, GivenBy::Metis, "metis-dense-last"});
        }
        return list;
    }
    list.push_back({Ordering::Amd, GivenBy::None, "amd"});
    list.push_back({Ordering::Amf, GivenBy::None, "amf"});
    list.push_back({Ordering::Scotch, GivenBy::None, "scotch"});
    if (pordApplies(graph)) list.push_back({Ordering::Pord, GivenBy::None, "pord"});
    if (tryGiven) list.push_back({Ordering::Given, GivenBy::Metis, "metis"});
    return list;
}

}  // namespace

std::vector<Analysis> analyseCandidates(const LowerTriangle& lower, const double* values,
                                        int& lastError) {
    Graph graph;
    const bool haveGraph = symmetricGraph(lower, graph);
    const std::vector<char> dense = haveGraph ? quasiDenseVertices(graph) : std::vector<char>();
    const bool hasDenseRows = std::find(dense.begin(), dense.end(), 1) != dense.end() && denseRowsCostly(graph);
    // A given ordering bypasses MUMPS's compression of 2x2 pivots, and its
    // flop estimate then ignores the delayed pivots a zero diagonal causes
    // (4x to 6x off on the interior-point KKT matrices): given orderings
    // compete only when every diagonal entry is nonzero.
    const bool tryGiven = haveGraph && diagonalFullyNonzero(lower, values);
    const std::vector<char> last = hasDenseRows ? dense : std::vector<char>(dense.size(), 0);
    std::vector<Analysis> analysed;
    lastError = 0;
    bool tinyTree = false;   // some tree so far has tiny nodes alone
    for (const Candidate& candidate : candidatesFor(graph, hasDenseRows, tryGiven)) {
        if (candidate.amalgamation != kDefaultAmalgamation && !tinyTree) continue;
        pollStop("between the analyses of candidate orderings");
        Analysis trial;
        trial.label = candidate.label;
        trial.mumps = std::make_unique<MumpsInstance>();
        MumpsInstance& mumps = *trial.mumps;
        auto start = std::chrono::steady_clock::now();   // the given ordering's own time included
        if (candidate.given != GivenBy::None) {
            trial.given = givenOrdering(graph, candidate.given, last);
            if (trial.given.position.empty()) continue;
        }
        bindMatrix(trial, lower, values);
        mumps.icntl(7) = static_cast<int>(candidate.ordering);
        if (candidate.given != GivenBy::None) mumps.id().perm_in = trial.given.position.data();
        if (candidate.amalgamation != kDefaultAmalgamation) mumps.id().keep[0] = candidate.amalgamation;
        // Scotch draws random numbers: one thread (mumps_copies.cpp) and the
        // same seed before every analysis give the same ordering for the
        // same matrix in every run.
        int status = mumps.run(kJobAnalyse, candidate.ordering == Ordering::Scotch);
        trial.seconds = secondsSince(start);
        if (status < 0) {
            lastError = status;
            continue;
        }
        trial.ordering = mumps.infog(7);
        trial.predictedCost = predictedCost(mumps);
        tinyTree = tinyTree || tinyNodes(mumps, lower.n);
        trial.workspaceEstimate = mumps.id().info[7];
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

void bindMatrix(Analysis& analysis, const LowerTriangle& lower, const double* values) {
    DMUMPS_STRUC_C& id = analysis.mumps->id();
    id.n = lower.n;
    const std::vector<MUMPS_INT>& links = analysis.given.linkRow;
    if (links.empty()) {
        id.nnz = lower.entries();
        id.irn = const_cast<MUMPS_INT*>(lower.row.data());
        id.jcn = const_cast<MUMPS_INT*>(lower.col.data());
        id.a = const_cast<double*>(values);
        return;
    }
    if (analysis.row.empty()) {
        analysis.row = lower.row;
        analysis.row.insert(analysis.row.end(), links.begin(), links.end());
        analysis.col = lower.col;
        analysis.col.insert(analysis.col.end(), analysis.given.linkCol.begin(),
                            analysis.given.linkCol.end());
        analysis.linkedValues.assign(analysis.row.size(), 0.0);   // the links stay 0
    }
    std::copy(values, values + lower.entries(), analysis.linkedValues.begin());
    id.nnz = static_cast<std::int64_t>(analysis.row.size());
    id.irn = analysis.row.data();
    id.jcn = analysis.col.data();
    id.a = analysis.linkedValues.data();
}

}  // namespace ma57
