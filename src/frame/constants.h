// Constants shared by the library's sources, built when the library loads.
#pragma once

#include <string>

namespace dorv {
extern const std::string sparseLDLSolverName;     // method name of EqnSolverSparseLDL
extern const std::string linearConstraintsType;   // problem type of LinearConstraint
extern const double realMax;                      // largest finite double, from the host
extern const char* const unhandledErrorId;        // identifier of every failed check
}  // namespace dorv
