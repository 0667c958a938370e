// The symmetric graph of a pattern, and the quasi-dense vertices that
// minimum-degree orderings must leave out of it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "ma57_internal.h"

namespace ma57 {
namespace {
// Approximate minimum degree's rule: a vertex is quasi-dense above
// kDenseFactor sqrt(n) neighbours, but never at kDenseFloor or fewer.
constexpr double kDenseFactor = 10.0;
constexpr double kDenseFloor = 16.0;
}  // namespace

bool symmetricGraph(const LowerTriangle& lower, Graph& graph) {
    const std::size_t n = static_cast<std::size_t>(lower.n);
    std::vector<std::int64_t> count(n + 1, 0);
    for (std::size_t k = 0; k < lower.row.size(); ++k) {
        if (lower.row[k] == lower.col[k]) continue;
        ++count[static_cast<std::size_t>(lower.row[k] - 1)];
        ++count[static_cast<std::size_t>(lower.col[k] - 1)];
    }
    std::int64_t total = 0;
    for (std::size_t i = 0; i < n; ++i) total += count[i];
    if (total > std::numeric_limits<MUMPS_INT>::max()) return false;

    // Bucketed by vertex, then each list sorted and its repeated edges
    // dropped (a pattern may repeat entries, in any order within a column).
    std::vector<MUMPS_INT> start(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) start[i + 1] = start[i] + static_cast<MUMPS_INT>(count[i]);
    std::vector<MUMPS_INT> next(start.begin(), start.end() - 1);
    std::vector<MUMPS_INT> adjacent(static_cast<std::size_t>(total));
    for (std::size_t k = 0; k < lower.row.size(); ++k) {
        const MUMPS_INT i = lower.row[k] - 1, j = lower.col[k] - 1;
        if (i == j) continue;
        adjacent[next[i]++] = j;
        adjacent[next[j]++] = i;
    }
    graph.n = lower.n;
    graph.start.assign(n + 1, 0);
    graph.adjacent.clear();
    graph.adjacent.reserve(adjacent.size());
    for (std::size_t i = 0; i < n; ++i) {
        std::sort(adjacent.begin() + start[i], adjacent.begin() + start[i + 1]);
        MUMPS_INT last = -1;
        for (MUMPS_INT p = start[i]; p < start[i + 1]; ++p) {
            if (adjacent[p] == last) continue;
            last = adjacent[p];
            graph.adjacent.push_back(last);
        }
        graph.start[i + 1] = static_cast<MUMPS_INT>(graph.adjacent.size());
    }
    return true;
}

std::vector<char> quasiDenseVertices(const Graph& graph) {
    const double limit = std::max(kDenseFloor, kDenseFactor * std::sqrt(static_cast<double>(graph.n)));
    std::vector<char> dense(static_cast<std::size_t>(graph.n), 0);
    for (MUMPS_INT i = 0; i < graph.n; ++i) dense[i] = graph.degree(i) > limit;
    return dense;
}

}  // namespace ma57
