#include "multiplier_rounding.h"

#include <algorithm>
#include <cmath>


namespace dorvqp {
namespace {

// Passes over the columns still above the target; each pass moves every
// multiplier of such a column at most once, by at most this share of itself
// (its last dozen bits: the gap stays as it was).
constexpr int maxPasses = 8;
constexpr double maxShare = 1e-12;
// Each step reads its row's entries twice: a multiplier of a dense row (the
// OSA models have rows of 38 000 entries) would make every column of it
// pay for the row. The passes end once they have read this many times A's
// entries (a fifth of OSA-14's whole solve went here without the bound).
constexpr double maxWork = 20.0;

// Entry lists of the original A by row and by column.
struct EntryIndex {
    std::vector<std::int64_t> start, entry;
};

EntryIndex indexBy(const std::vector<std::int64_t>& key, std::int64_t count) {
    EntryIndex e;
    e.start.assign(static_cast<std::size_t>(count) + 1, 0);
    for (std::int64_t i : key) ++e.start[i + 1];
    for (std::int64_t i = 0; i < count; ++i) e.start[i + 1] += e.start[i];
    e.entry.resize(key.size());
    std::vector<std::int64_t> next(e.start.begin(), e.start.end() - 1);
    for (std::size_t k = 0; k < key.size(); ++k) e.entry[next[key[k]]++] = static_cast<std::int64_t>(k);
    return e;
}

// The scaled multiplier that carries row i's reported one, and the sign of
// the reported one's change per unit of it: the equality multiplier, or the
// largest side's bound multiplier (a zero one stays zero). Null if none.
double* carrier(const QpModel& model, std::size_t i, Iterate& it, double& sign) {
    const RowInfo& info = model.rows()[i];
    if (info.kind == RowKind::Equality) {
        sign = 1.0;
        return &it.y[info.eqIndex];
    }
    double* best = nullptr;
    for (int t = 0; t < info.gCount; ++t) {
        const std::int64_t k = info.gFirst + t;
        if (it.z[k] > 0.0 && (!best || it.z[k] > *best)) {
            best = &it.z[k];
            sign = model.gSign()[k];
        }
    }
    return best;
}

long double largest(const std::vector<long double>& r) {
    long double m = 0.0L;
    for (long double v : r) m = std::max(m, std::fabs(v));
    return m;
}

}  // namespace

bool roundMultipliers(const QpModel& model, double target, Iterate& it) {
    const QpData& original = model.original();
    const Coordinates& A = original.A;
    OriginalPoint u = measureOriginal(model, it);
    std::vector<long double>& r = u.measure.dual;  // the dual residual per column
    std::vector<double>& w = u.w;
    const long double start = largest(r);
    if (!(start > target)) return false;
    const EntryIndex byRow = indexBy(A.row, original.m), byColumn = indexBy(A.col, original.n);

    // Row i's multiplier moved to cancel column j's residual, or by one ulp
    // toward that where the residual is below its spacing; kept when the
    // largest residual of the row's columns falls.
    const double workBudget = maxWork * static_cast<double>(A.size());
    double work = 0.0;
    auto step = [&](std::int64_t i, std::int64_t j, double a) {
        work += static_cast<double>(byRow.start[i + 1] - byRow.start[i]);
        double sign = 1.0;
        double* v = carrier(model, static_cast<std::size_t>(i), it, sign);
        if (!v) return false;
        const double old = *v;
        const double wanted = old - model.scaling().scaledMultiplier(static_cast<std::size_t>(i), static_cast<double>(r[j] / a)) * sign;
        if (!(std::fabs(wanted - old) <= maxShare * std::fabs(old))) return false;
        *v = wanted != old ? wanted : std::nextafter(old, (r[j] > 0) == (a * sign > 0) ? -HUGE_VAL : HUGE_VAL);
        const double next = model.originalMultiplier(it.y, it.z, static_cast<std::size_t>(i));
        const long double delta = static_cast<long double>(next) - w[i];
        long double before = 0.0L, after = 0.0L;
        for (std::int64_t e = byRow.start[i]; e < byRow.start[i + 1]; ++e) {
            const std::int64_t k = byRow.entry[e];
            before = std::max(before, std::fabs(r[A.col[k]]));
            after = std::max(after, std::fabs(r[A.col[k]] + A.value[k] * delta));
        }
        // A bound multiplier keeps its sign.
        const bool signKept = model.rows()[i].kind == RowKind::Equality || *v > 0.0;
        if (!signKept || !(after < before)) {
            *v = old;
            return false;
        }
        w[i] = next;
        for (std::int64_t e = byRow.start[i]; e < byRow.start[i + 1]; ++e) {
            const std::int64_t k = byRow.entry[e];
            r[A.col[k]] += A.value[k] * delta;
        }
        return true;
    };

    std::vector<std::int64_t> above;
    for (int pass = 0; pass < maxPasses; ++pass) {
        above.clear();
        for (std::int64_t j = 0; j < original.n; ++j)
            if (std::fabs(r[j]) > target) above.push_back(j);
        if (above.empty()) break;
        std::sort(above.begin(), above.end(), [&](std::int64_t a, std::int64_t b) { return std::fabs(r[a]) > std::fabs(r[b]); });
        bool moved = false;
        for (std::int64_t j : above) {
            if (work > workBudget) break;
            for (std::int64_t e = byColumn.start[j]; e < byColumn.start[j + 1] && std::fabs(r[j]) > target; ++e) {
                const std::int64_t k = byColumn.entry[e];
                moved = step(A.row[k], j, A.value[k]) || moved;
            }
        }
        if (!moved || work > workBudget) break;
    }
    return largest(r) < start;
}

}  // namespace dorvqp
