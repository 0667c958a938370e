/*
 * Scatters the reduced problem's vectors into zeroed full-size ones, then undoes the records from
 * last to first.
 */
#include "postsolve.h"

namespace dorvqp {

void PostsolveStack::undo(PostsolvePoint& point, std::size_t count) const {
    // A later reduction worked on what the earlier ones left, so its undo must run first; count 0
    // does nothing.
    for (std::size_t k = count; k-- > 0;) records_[k]->undo(point);
}

PostsolvePoint PostsolveStack::expand(Vectors kind, const std::vector<std::int64_t>& rowOrigin,
                                      const std::vector<std::int64_t>& colOrigin, const std::vector<double>& x,
                                      const std::vector<double>& y, const std::vector<double>& z) const {
    PostsolvePoint p;
    p.kind = kind;
    p.x.assign(kind == Vectors::certificate ? 0 : n_, 0.0);
    if (kind != Vectors::direction) {
        p.y.assign(m_, 0.0);
        p.z.assign(n_, 0.0);
    }
    // An input shorter than its origin list leaves the remaining entries 0.
    for (std::size_t k = 0; k < colOrigin.size(); ++k) {
        if (!p.x.empty() && k < x.size()) p.x[colOrigin[k]] = x[k];
        if (!p.z.empty() && k < z.size()) p.z[colOrigin[k]] = z[k];
    }
    if (!p.y.empty())
        for (std::size_t k = 0; k < rowOrigin.size() && k < y.size(); ++k) p.y[rowOrigin[k]] = y[k];
    undo(p);
    return p;
}

}  // namespace dorvqp
