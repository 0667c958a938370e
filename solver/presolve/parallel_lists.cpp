/*
 * Groups sparse vectors that are scalar multiples of each other. sortedRow and sortedColumn give
 * lists in index order, on which both the hash and the comparison depend. parallelGroups sorts the
 * lists by hash so that possible multiples sit next to each other, and confirms each pair with
 * multiple, so a hash collision cannot make a group.
 */
#include "parallel_lists.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace dorvqp {
namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t v) { return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }

// The pattern and the values over the first, to about 7 digits: vectors that
// are multiples hash alike unless a value sits on a rounding boundary.
std::uint64_t key(const std::vector<IndexValue>& v) {
    std::uint64_t h = v.size();
    // Dividing by the first value cancels a common factor and its sign; v must not be empty.
    const double first = v.front().value;
    for (const IndexValue& e : v) {
        int exponent = 0;
        const double mantissa = std::frexp(e.value / first, &exponent);
        h = mix(h, static_cast<std::uint64_t>(e.index));
        // frexp splits off the power of two: a value 3 times the first gives mantissa 0.75, digits
        // 12582912 and exponent 2. A negative value wraps in the unsigned conversion, which is
        // well defined.
        const auto digits = static_cast<std::uint64_t>(std::llround(mantissa * (1 << 24)));
        h = mix(h, digits * 4099u + static_cast<std::uint64_t>(exponent + 2048));
    }
    return h;
}

// The tolerance is relative to each entry of b, about two units of double rounding, so small
// entries must match as closely as large ones.
bool multiple(const std::vector<IndexValue>& a, const std::vector<IndexValue>& b, double ratio) {
    if (a.size() != b.size()) return false;
    for (std::size_t t = 0; t < a.size(); ++t)
        if (a[t].index != b[t].index || std::fabs(b[t].value - ratio * a[t].value) > 4e-16 * std::fabs(b[t].value))
            return false;
    return true;
}

std::vector<IndexValue> sortedByIndex(std::vector<IndexValue> v) {
    std::sort(v.begin(), v.end(), [](const IndexValue& a, const IndexValue& b) { return a.index < b.index; });
    return v;
}

}  // namespace

std::vector<IndexValue> sortedRow(const WorkingProblem& p, std::int64_t i) {
    std::vector<IndexValue> row;
    p.forRow(i, [&](std::int64_t j, double a, std::int64_t) { row.push_back({j, a}); });
    return sortedByIndex(std::move(row));
}

std::vector<IndexValue> sortedColumn(const WorkingProblem& p, std::int64_t j) {
    std::vector<IndexValue> col;
    p.forColumn(j, [&](std::int64_t i, double a, std::int64_t) { col.push_back({i, a}); });
    return sortedByIndex(std::move(col));
}

std::vector<ParallelGroup> parallelGroups(const std::vector<std::vector<IndexValue>>& vectors,
                                          const std::vector<std::int64_t>& candidates) {
    std::vector<std::uint64_t> keys(vectors.size());
    for (std::size_t k = 0; k < vectors.size(); ++k) keys[k] = vectors[k].empty() ? 0 : key(vectors[k]);
    std::vector<std::size_t> order(vectors.size());
    std::iota(order.begin(), order.end(), 0);
    // Ties on the key go to the smaller candidate, which makes it the first of its group.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return keys[a] != keys[b] ? keys[a] < keys[b] : candidates[a] < candidates[b];
    });
    std::vector<ParallelGroup> groups;
    std::vector<char> taken(vectors.size(), 0);
    for (std::size_t s = 0; s < order.size();) {
        std::size_t e = s;
        while (e < order.size() && keys[order[e]] == keys[order[s]]) ++e;
        for (std::size_t a = s; a < e; ++a) {
            const std::size_t first = order[a];
            if (taken[first] || vectors[first].empty()) continue;
            ParallelGroup g{candidates[first], {}};
            for (std::size_t b = a + 1; b < e; ++b) {
                const std::size_t other = order[b];
                if (taken[other]) continue;
                // For (2, 4) and (3, 6) the ratio is 1.5, and 1.5 x 4 = 6 confirms it.
                const double ratio = vectors[other].front().value / vectors[first].front().value;
                // A vector that only shares the key stays untaken and can start its own group
                // later in this run.
                if (!multiple(vectors[first], vectors[other], ratio)) continue;
                taken[other] = 1;
                g.multiples.push_back({candidates[other], ratio});
            }
            if (!g.multiples.empty()) groups.push_back(std::move(g));
        }
        s = e;
    }
    return groups;
}

}  // namespace dorvqp
