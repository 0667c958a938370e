#include "split_columns.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace dorvqp {
namespace {

// A pair is held below the level where its share of its rows' rounding
// (its size times the unit roundoff and its largest entry) is this share of
// the tolerance.
constexpr double roundingShare = 0.01;

struct Candidate {
    std::int64_t column = 0;
    std::int64_t boundRow = 0;  // its one-entry row of A
    double sign = 0.0;          // of its first entry in a longer row
    std::size_t hash = 0;       // of its entries in longer rows and its cost, times sign
};

std::size_t mix(std::size_t seed, std::size_t v) {
    return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t bits(double v) {
    std::uint64_t b = 0;
    v += 0.0;  // -0 as +0
    std::memcpy(&b, &v, sizeof b);
    return static_cast<std::size_t>(b);
}

// A column whose only one-entry row is a bound with one finite side, in no
// row that a forcing or fixed variable changes, with entries in longer rows.
std::optional<Candidate> candidate(const QpData& data, const QpModel& model, const std::vector<std::int64_t>& count,
                                   std::int64_t j) {
    const Coordinates& A = data.A;
    Candidate c;
    c.column = j;
    int bounds = 0;
    for (std::int64_t k = A.colStart[j]; k < A.colStart[j + 1]; ++k) {
        const std::int64_t i = A.row[k];
        const RowInfo& info = model.rows()[i];
        if (info.kind == RowKind::Forcing || info.kind == RowKind::Implied) return std::nullopt;
        if (count[i] == 1) {
            if (info.kind != RowKind::Singleton || info.gCount != 1) return std::nullopt;
            c.boundRow = i;
            ++bounds;
            continue;
        }
        if (c.sign == 0.0) c.sign = A.value[k] > 0.0 ? 1.0 : -1.0;
        c.hash = mix(mix(c.hash, static_cast<std::size_t>(i)), bits(c.sign * A.value[k]));
    }
    if (bounds != 1 || c.sign == 0.0) return std::nullopt;
    c.hash = mix(c.hash, bits(c.sign * data.q[j]));
    return c;
}

// Largest |entry| of column j in rows of more than one entry.
double largestEntry(const QpData& data, const std::vector<std::int64_t>& count, std::int64_t j) {
    double largest = 0.0;
    for (std::int64_t k = data.A.colStart[j]; k < data.A.colStart[j + 1]; ++k)
        if (count[data.A.row[k]] > 1) largest = std::max(largest, std::fabs(data.A.value[k]));
    return largest;
}

// Column b is column a negated, cost included (rows of one entry aside).
bool opposite(const QpData& data, const std::vector<std::int64_t>& count, std::int64_t a, std::int64_t b) {
    const Coordinates& A = data.A;
    if (data.q[a] != -data.q[b]) return false;
    std::int64_t ka = A.colStart[a], kb = A.colStart[b];
    for (;;) {
        while (ka < A.colStart[a + 1] && count[A.row[ka]] == 1) ++ka;
        while (kb < A.colStart[b + 1] && count[A.row[kb]] == 1) ++kb;
        const bool endA = ka == A.colStart[a + 1], endB = kb == A.colStart[b + 1];
        if (endA || endB) return endA && endB;
        if (A.row[ka] != A.row[kb] || A.value[ka] != -A.value[kb]) return false;
        ++ka, ++kb;
    }
}

}  // namespace

SplitColumns::SplitColumns(const QpModel& model, double tolerance) {
    const QpData& data = model.original();
    if (model.P().nonzeros() != 0 || data.n < 2) return;
    std::vector<std::int64_t> count(static_cast<std::size_t>(data.m), 0);
    for (std::int64_t i : data.A.row) ++count[i];
    std::unordered_map<std::size_t, std::vector<Candidate>> byHash;
    for (std::int64_t j = 0; j < data.n; ++j)
        if (auto c = candidate(data, model, count, j)) byHash[c->hash].push_back(*c);
    // The member's changes per unit along the ray on which both original
    // variables grow by `direction`.
    const SparseView& A = model.A();
    auto member = [&](const Candidate& c, double direction) {
        Member m;
        m.column = c.column;
        m.gRow = model.rows()[c.boundRow].gFirst;
        m.dx = direction / model.scaling().D[c.column];
        double entry = 0.0;
        for (std::int64_t k = A.colStart[c.column]; k < A.colStart[c.column + 1]; ++k)
            if (A.rowIndex[k] == c.boundRow) entry = A.values[k];
        m.ds = -model.gSign()[m.gRow] * entry * m.dx;
        return m;
    };
    // Within a bucket the columns of each sign in order, each positive one
    // against the next negative one (equal hashes are equal columns but for
    // a collision, which only loses a pair).
    for (const auto& bucket : byHash) {
        std::vector<const Candidate*> positive, negative;
        for (const Candidate& c : bucket.second) (c.sign > 0.0 ? positive : negative).push_back(&c);
        for (std::size_t a = 0, b = 0; a < positive.size() && b < negative.size(); ++a) {
            const Candidate &p = *positive[a], &n = *negative[b];
            if (!opposite(data, count, p.column, n.column)) continue;
            ++b;
            // Along the ray both slacks must fall: both bounds on the same side.
            Member first = member(p, 1.0), second = member(n, 1.0);
            if (first.ds > 0.0 && second.ds > 0.0) first = member(p, -1.0), second = member(n, -1.0);
            if (!(first.ds < 0.0 && second.ds < 0.0)) continue;
            pairs_.emplace_back(first, second);
            capLevel_.push_back(roundingShare * tolerance / (DBL_EPSILON * largestEntry(data, count, p.column)));
        }
    }
}

// A pair's common level: how far along its ray it is from the bound it
// would meet first.
double SplitColumns::level(const std::pair<Member, Member>& pair, const Iterate& it) {
    return std::min(it.s[pair.first.gRow] / -pair.first.ds, it.s[pair.second.gRow] / -pair.second.ds);
}

void SplitColumns::start(const Iterate& it) {
    startLevel_.resize(pairs_.size());
    for (std::size_t p = 0; p < pairs_.size(); ++p) startLevel_[p] = level(pairs_[p], it);
}

void SplitColumns::recentre(Iterate& it) const {
    for (std::size_t p = 0; p < pairs_.size(); ++p) {
        const auto& pair = pairs_[p];
        const double t = level(pair, it) - std::max(startLevel_[p], capLevel_[p]);
        if (!(t > 0.0)) continue;
        for (const Member* m : {&pair.first, &pair.second}) {
            it.x[m->column] += t * m->dx;
            it.s[m->gRow] += t * m->ds;
        }
    }
}

}  // namespace dorvqp
