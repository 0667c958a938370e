// The abstract constraint interface: it only carries the problem type.
#include <utility>

#include "dorvutil/constraints.h"

IoptLinearConstraint::IoptLinearConstraint(std::string type) : problemType(std::move(type)) {}

IoptLinearConstraint::IoptLinearConstraint(const IoptLinearConstraint& other) = default;

IoptLinearConstraint& IoptLinearConstraint::operator=(const IoptLinearConstraint& other) = default;

IoptLinearConstraint::~IoptLinearConstraint() = default;
