// The stacked residual vector of a point against every block of the object,
// in the order fixed variables, equalities, inequalities, lower bounds, upper
// bounds. The segment lengths come from the registry, which describes the
// object built last; a residual of another length fails the assignment into
// its segment's temporary.
#include <algorithm>

#include "dorvutil/constraints.h"

OPTMatrix<double> LinearConstraint::constrViolation(const OPTMatrix<double>& x) {
    using Residual = OPTMatrix<double> (LinearConstraint::*)(const OPTMatrix<double>&);
    struct Segment {
        std::uint64_t count;
        Residual residual;
    };
    // Calls through member pointers to virtual functions dispatch virtually.
    const Segment segments[] = {
        {OPTsizes::getmFixed(), &LinearConstraint::Afixedconstr},
        {OPTsizes::getmEq(), &LinearConstraint::Aeqconstr},
        {OPTsizes::getmIneq(), &LinearConstraint::Aconstr},
        {OPTsizes::getmLB(), &LinearConstraint::Albconstr},
        {OPTsizes::getmUB(), &LinearConstraint::Aubconstr},
    };

    OPTMatrix<double> result(std::max<std::uint64_t>(OPTsizes::getmConstr(), 1), 1, false);
    std::uint64_t p = 0;
    for (const Segment& segment : segments) {
        if (segment.count == 0) continue;
        OPTMatrix<double> values(segment.count, 1, false);
        values = (this->*segment.residual)(x);
        // Both columns are dense and own their storage, and the assignment
        // made values exactly count long: one block copy, checked once. A
        // registry whose counts overrun the result fails as element access
        // past its last row does.
        const std::uint64_t fits = std::min(segment.count, result.rows() - p);
        std::copy_n(values.getRealValues(), fits, result.getRealValues() + p);
        p += fits;
        if (fits < segment.count) result(p, 0);
    }
    return result;
}
