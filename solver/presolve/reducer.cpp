/*
 * Starts a proof as zero vectors for the caller to fill, tagged with the stack's size so that only
 * the records so far are undone on it.
 */
#include "reducer.h"

namespace dorvqp {

Finding& Reducer::find(Vectors kind) {
    Finding f;
    f.records = stack.size();
    f.point.kind = kind;
    if (kind == Vectors::direction) {
        f.point.x.assign(problem.n(), 0.0);
    } else {
        f.point.y.assign(problem.m(), 0.0);
        f.point.z.assign(problem.n(), 0.0);
    }
    finding = std::move(f);
    return *finding;
}

}  // namespace dorvqp
