// The constraints l <= A*x <= u of a QP directory (A.mtx, l.mtx, u.mtx) as the
// six host arrays of a LinearConstraint: A*x <= b, Aeq*x = beq, lb <= x <= ub.
//
// Mapping, row by row of the file's A, in order:
//   - l = u (finite): a row of Aeq with u in beq;
//   - otherwise a finite u gives a row of A with u in b, then a finite l the
//     negated row with -l in b.
// A value beyond +-9e19 is no bound (the files write +-1e20 with rounding).
// Variable bounds stay rows of A (the files store them so), and lb, ub are
// empty, so the arrays suit a sparse object as well as a dense one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hxarray.h"
#include "mmio.h"

namespace qpdata {

// True for a bound the files mean as finite.
bool isFiniteBound(double value);

// A, l and u of a problem directory, as stored (A sorted by column, then row).
struct Constraints {
    mmio::Coordinate A;
    std::vector<double> l;
    std::vector<double> u;
};
Constraints readConstraints(const std::string& problemDir);

enum class Storage { Dense, Sparse };

// The six arrays, owned: destroyed with the object. They are out of the host's
// automatic clean-up, so the object may outlive any dorvhost::HostScope.
class ConstraintArrays {
public:
    ConstraintArrays(const Constraints& problem, Storage storage);
    ~ConstraintArrays();
    ConstraintArrays(const ConstraintArrays&) = delete;
    ConstraintArrays& operator=(const ConstraintArrays&) = delete;

    std::uint64_t nVar() const { return variables; }
    hxArray* A() const { return arrays[0]; }
    hxArray* b() const { return arrays[1]; }
    hxArray* Aeq() const { return arrays[2]; }
    hxArray* beq() const { return arrays[3]; }
    hxArray* lb() const { return arrays[4]; }
    hxArray* ub() const { return arrays[5]; }

private:
    void destroyArrays();

    std::uint64_t variables = 0;
    hxArray* arrays[6] = {};
};

}  // namespace qpdata
