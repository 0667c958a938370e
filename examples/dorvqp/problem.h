// A convex QP  min 1/2 x'Px + q'x + r  s.t.  l <= Ax <= u  as read from a
// problem directory (P.mtx lower triangle, A.mtx, q.mtx, l.mtx, u.mtx, r.txt).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "mmio.h"

namespace dorvqp {

// Input that cannot describe a QP: missing files, inconsistent sizes, bad values.
class BadInput : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A bound whose magnitude exceeds this is no bound (files write 1e20 with rounding).
constexpr double infiniteBound = 9e19;
inline bool isFinite(double bound) { return bound > -infiniteBound && bound < infiniteBound; }

struct Problem {
    std::string name;
    std::int64_t n = 0;
    std::int64_t m = 0;
    mmio::Coordinate P;  // lower triangle, sorted by column then row, no duplicates
    mmio::Coordinate A;  // sorted by column then row, no duplicates
    std::vector<double> q, l, u;
    double r = 0.0;
};

// Reads and validates a problem directory; throws BadInput with a message
// naming the file and the fault.
Problem readProblem(const std::string& directory);

// Checks sizes and values of a problem built in memory (also used by readProblem).
void validateProblem(Problem& problem);

}  // namespace dorvqp
