// Helpers for the matrix tests: host arrays built from plain values, and a
// fixture that runs each test inside a host call.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dorvhost/host.h"
#include "dorvutil/matrix.h"
#include "hxarray.h"

namespace dorvtest {

struct Entry {
    std::uint64_t row;
    std::uint64_t col;
    double value;
};

// Dense rows-by-cols array holding `columnMajor` (or zeros when it is empty).
hxArray* denseArray(std::uint64_t rows, std::uint64_t cols, const std::vector<double>& columnMajor = {});
// Sparse array of `entries` (given column by column, rows increasing), with
// room for max(nzmax, entries.size()) entries.
hxArray* sparseArray(std::uint64_t rows, std::uint64_t cols, const std::vector<Entry>& entries,
                     std::uint64_t nzmax = 0);

// A Matrix Market coordinate file as a sparse host array (a symmetric file
// with both triangles).
hxArray* sparseArrayFromFile(const std::string& path);

// Every element of m read through operator(), column-major.
std::vector<double> elementsOf(const OPTMatrix<double>& m);

// Marks every free pool entry as in use while it lives, so that a test sees
// only the entries it adds, whatever earlier tests in the process left.
class PoolIsolation {
public:
    PoolIsolation();
    ~PoolIsolation();
    PoolIsolation(const PoolIsolation&) = delete;
    PoolIsolation& operator=(const PoolIsolation&) = delete;

    // Index of the first entry added after isolation began.
    std::uint64_t firstOwnEntry() const { return firstOwnEntry_; }

private:
    std::vector<OPTMatrix<double>*> held_;
    std::uint64_t firstOwnEntry_ = 0;
};

// A test body is one host call: arrays it leaves behind are freed at its end.
class MatrixTest : public testing::Test {
protected:
    std::uint64_t arraysLive() const { return dorvhost::counters().arraysLive; }
    std::uint64_t arraysCreated() const { return dorvhost::counters().arraysCreated; }
    std::uint64_t arraysDestroyed() const { return dorvhost::counters().arraysDestroyed; }

    dorvhost::HostScope call;
};

}  // namespace dorvtest
