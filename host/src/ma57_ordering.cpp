// Ordering choice: MUMPS's automatic choice is far from the best on many KKT
// matrices (AMF where nested dissection needs 3x fewer flops, and the other way
// round), so the analysis is run with each candidate and the cheapest kept.
#include <metis.h>

#include <algorithm>
#include <chrono>

#include "hxexception.h"
#include "ma57_internal.h"

namespace ma57 {
namespace {

constexpr int kJobAnalyse = 1;

// Predicted factorisation cost of an analysis, in flop units: MUMPS spends a
// fixed overhead on every node of the assembly tree, which dominates on long
// chains of tiny fronts.
double predictedCost(const MumpsInstance& mumps) {
    constexpr double kFlopsPerNode = 2.0e3;
    return mumps.rinfog(1) + kFlopsPerNode * mumps.infog(6);
}

struct Candidate {
    Ordering ordering;
    bool viaMetis;
};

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

Analysis analyseWithBestOrdering(const LowerTriangle& lower, const double* values) {
    static const Candidate candidates[] = {
        {Ordering::Amd, false},
        {Ordering::Amf, false},
        {Ordering::Scotch, false},
        {Ordering::Given, true},
    };
    Analysis best;
    double bestCost = 0.0;
    int lastError = 0;
    for (const Candidate& candidate : candidates) {
        auto start = std::chrono::steady_clock::now();
        Analysis trial;
        if (candidate.viaMetis) {
            trial.permutation = metisOrdering(lower);
            if (trial.permutation.empty()) continue;
        }
        trial.mumps = std::make_unique<MumpsInstance>();
        MumpsInstance& mumps = *trial.mumps;
        DMUMPS_STRUC_C& id = mumps.id();
        id.n = lower.n;
        id.nnz = lower.entries();
        id.irn = const_cast<MUMPS_INT*>(lower.row.data());
        id.jcn = const_cast<MUMPS_INT*>(lower.col.data());
        id.a = const_cast<double*>(values);
        mumps.icntl(7) = static_cast<int>(candidate.ordering);
        if (candidate.viaMetis) id.perm_in = trial.permutation.data();
        if (!values) {
            mumps.icntl(6) = 0;    // no matching without values
            mumps.icntl(12) = 1;   // plain ordering of the pattern
        }
        int status = mumps.run(kJobAnalyse);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best.allSeconds += seconds;
        if (status < 0) {
            lastError = status;
            continue;
        }
        trial.ordering = mumps.infog(7);
        trial.estimatedFlops = mumps.rinfog(1);
        trial.seconds = seconds;
        double cost = predictedCost(mumps);
        if (!best.mumps || cost < bestCost) {
            double total = best.allSeconds;
            best = std::move(trial);
            best.allSeconds = total;
            bestCost = cost;
        }
    }
    if (!best.mumps)
        throw IUserException(analysisErrorId,
                             "The analysis failed (MUMPS error " + std::to_string(lastError) + ").");
    return best;
}

}  // namespace ma57
