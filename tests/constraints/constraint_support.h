// Small builders shared by the constraint tests: host arrays written row by
// row, columns as matrices, and a fixture whose host scope cleans up what a
// test creates.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "dorvhost/host.h"
#include "dorvutil/constraints.h"
#include "testdata.h"

namespace constrtest {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr std::uint64_t noIndex = std::numeric_limits<std::uint64_t>::max();

// Dense rows-by-cols host array; values listed row by row (missing ones 0).
hxArray* dense(std::uint64_t rows, std::uint64_t cols, const std::vector<double>& byRow = {});
// The same matrix in compressed-column form, zeros not stored.
hxArray* sparse(std::uint64_t rows, std::uint64_t cols, const std::vector<double>& byRow = {});
// A dense column.
hxArray* column(const std::vector<double>& values);

// An own dense column matrix holding values.
OPTMatrix<double> point(const std::vector<double>& values);
// All elements of a matrix, row by row, read through its element access.
std::vector<double> elements(const OPTMatrix<double>& m);

// Every test runs inside one host call: arrays it creates and does not hand
// on are destroyed when the test ends, after the objects it made.
class ConstraintTest : public ::testing::Test {
protected:
    dorvhost::HostScope scope;
};

}  // namespace constrtest
