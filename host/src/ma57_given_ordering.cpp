// Orderings computed here and handed to MUMPS as given ones: METIS's nested
// dissection and SuiteSparse's approximate minimum degree, each optionally
// on the graph without some vertices (the quasi-dense ones), placed last.
#include <metis.h>
#include <suitesparse/amd.h>

#include "ma57_internal.h"

namespace ma57 {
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

std::vector<MUMPS_INT> givenOrdering(const Graph& graph, GivenBy by, const std::vector<char>& last) {
    std::vector<MUMPS_INT> kept, order;
    Graph sub = without(graph, last, kept);
    if (!eliminationOrder(sub, by, order)) return {};
    std::vector<MUMPS_INT> position(static_cast<std::size_t>(graph.n), 0);
    MUMPS_INT next = 0;
    for (MUMPS_INT k : order) position[kept[k]] = ++next;
    for (MUMPS_INT i = 0; i < graph.n; ++i)
        if (last[i]) position[i] = ++next;
    return position;
}

}  // namespace ma57
