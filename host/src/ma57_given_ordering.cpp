// Orderings computed here and handed to MUMPS as given ones: METIS's nested
// dissection and SuiteSparse's approximate minimum degree, each optionally
// on the graph without some vertices (the quasi-dense ones), placed last,
// and the vertices that only they neighbour placed first, in groups.
#include <metis.h>
#include <pthread.h>
#include <suitesparse/amd.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "ma57_internal.h"

namespace ma57 {
namespace {

// METIS draws its random numbers from one generator of the process, reseeded
// by each call: two calls at once would draw from each other's stream (and
// race on it). One at a time; a fork waits for the running one, so that the
// child's lock is free.
std::mutex metisCalls;
[[maybe_unused]] const bool metisForkHandled =
    pthread_atfork([] { metisCalls.lock(); }, [] { metisCalls.unlock(); }, [] { metisCalls.unlock(); }) == 0;

}  // namespace

std::mutex& metisLock() { return metisCalls; }

namespace {

// The graph of the vertices not marked, renumbered in their order; kept[k]
// is the original of new vertex k.
Graph without(const Graph& graph, const std::vector<char>& marked, std::vector<MUMPS_INT>& kept) {
    std::vector<MUMPS_INT> renumbered(static_cast<std::size_t>(graph.n), -1);
    kept.clear();
    for (MUMPS_INT i = 0; i < graph.n; ++i) {
        if (marked[i]) continue;
        renumbered[i] = static_cast<MUMPS_INT>(kept.size());
        kept.push_back(i);
    }
    Graph sub;
    sub.n = static_cast<MUMPS_INT>(kept.size());
    sub.start.reserve(kept.size() + 1);
    for (MUMPS_INT i : kept) {
        for (MUMPS_INT p = graph.start[i]; p < graph.start[i + 1]; ++p)
            if (renumbered[graph.adjacent[p]] >= 0) sub.adjacent.push_back(renumbered[graph.adjacent[p]]);
        sub.start.push_back(static_cast<MUMPS_INT>(sub.adjacent.size()));
    }
    return sub;
}

// Elimination order (order[k] is the vertex eliminated k-th); false when the
// library fails.
bool eliminationOrder(Graph& graph, GivenBy by, std::vector<MUMPS_INT>& order) {
    order.resize(static_cast<std::size_t>(graph.n));
    if (graph.n == 0) return true;
    if (by == GivenBy::Metis) {
        static_assert(sizeof(idx_t) == sizeof(MUMPS_INT), "METIS with 32-bit indices");
        idx_t n = graph.n;
        std::vector<idx_t> inverse(order.size());
        const std::lock_guard<std::mutex> lock(metisLock());
        return METIS_NodeND(&n, graph.start.data(), graph.adjacent.data(), nullptr, nullptr,
                            order.data(), inverse.data()) == METIS_OK;
    }
    // The quasi-dense vertices are the caller's: AMD's own rule stays off so
    // that one rule decides which vertices go last.
    double control[AMD_CONTROL];
    amd_defaults(control);
    control[AMD_DENSE] = -1.0;
    const int status = amd_order(graph.n, graph.start.data(), graph.adjacent.data(), order.data(),
                                 control, nullptr);
    return status == AMD_OK || status == AMD_OK_BUT_JUMBLED;
}

}  // namespace

GivenOrder givenOrdering(const Graph& graph, GivenBy by, const std::vector<char>& last) {
    // Vertices with neighbours only among the last ones, keyed by those
    // neighbours (sorted lists, as the graph keeps them).
    std::vector<MUMPS_INT> aside;
    std::vector<char> leftOut(last);
    for (MUMPS_INT i = 0; i < graph.n; ++i) {
        if (last[i] || graph.degree(i) == 0) continue;
        bool onlyLast = true;
        for (MUMPS_INT p = graph.start[i]; p < graph.start[i + 1] && onlyLast; ++p)
            onlyLast = last[graph.adjacent[p]] != 0;
        if (!onlyLast) continue;
        aside.push_back(i);
        leftOut[i] = 1;
    }
    auto neighbours = [&graph](MUMPS_INT i) {
        return std::make_pair(graph.adjacent.begin() + graph.start[i],
                              graph.adjacent.begin() + graph.start[i + 1]);
    };
    auto sameNeighbours = [&](MUMPS_INT i, MUMPS_INT j) {
        auto [a, aEnd] = neighbours(i);
        auto [b, bEnd] = neighbours(j);
        return std::equal(a, aEnd, b, bEnd);
    };
    std::stable_sort(aside.begin(), aside.end(), [&](MUMPS_INT i, MUMPS_INT j) {
        auto [a, aEnd] = neighbours(i);
        auto [b, bEnd] = neighbours(j);
        return std::lexicographical_compare(a, aEnd, b, bEnd);
    });

    GivenOrder given;
    std::vector<MUMPS_INT> kept, order;
    Graph sub = without(graph, leftOut, kept);
    if (!eliminationOrder(sub, by, order)) return given;
    given.position.assign(static_cast<std::size_t>(graph.n), 0);
    MUMPS_INT next = 0;
    for (std::size_t k = 0; k < aside.size(); ++k) {
        given.position[aside[k]] = ++next;
        if (k == 0 || !sameNeighbours(aside[k], aside[k - 1])) continue;
        given.linkRow.push_back(std::max(aside[k], aside[k - 1]) + 1);
        given.linkCol.push_back(std::min(aside[k], aside[k - 1]) + 1);
    }
    for (MUMPS_INT k : order) given.position[kept[k]] = ++next;
    for (MUMPS_INT i = 0; i < graph.n; ++i)
        if (last[i]) given.position[i] = ++next;
    return given;
}

}  // namespace ma57
