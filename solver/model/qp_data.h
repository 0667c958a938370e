// The problem in the form the method works on, built once from the user's
// Problem: P as its lower triangle and A with every bounded variable's bounds
// as one more one-entry row, both as sorted coordinates without repeats.
#pragma once

#include <cstdint>
#include <vector>

#include "dorvqp/problem.h"

namespace dorvqp {

// Entries sorted by column, then row; no (row, column) twice. colStart[j]
// is the first entry of column j (cols + 1 entries, as in compressed columns).
struct Coordinates {
    std::int64_t rows = 0;
    std::int64_t cols = 0;
    std::vector<std::int64_t> row, col;
    std::vector<double> value;
    std::vector<std::int64_t> colStart;
    std::size_t size() const { return value.size(); }
    // Sets colStart from col.
    void indexColumns();
};

struct QpData {
    std::int64_t n = 0;
    std::int64_t m = 0;          // rows of A, the bound rows included
    std::int64_t userRows = 0;   // rows of the problem's A; the bound rows follow
    // Per bound row (row userRows + k): its variable.
    std::vector<std::int64_t> boundVariable;
    Coordinates P;  // lower triangle
    Coordinates A;
    std::vector<double> q, l, u;
    double r = 0.0;
    // The problem maximises: P, q and r here are its negation, and an
    // objective of this form is reported negated.
    bool negated = false;

    // An objective of this form as the user's problem states it.
    double userObjective(double objective) const { return negated ? -objective : objective; }
};

// Validates the problem (BadInput otherwise) and builds its QpData.
QpData normalise(const Problem& problem);

// The multipliers of QpData's rows split into the problem's y (one per row
// of A) and z (one per variable).
void splitRowMultipliers(const QpData& data, const std::vector<double>& w, std::vector<double>& y,
                         std::vector<double>& z);

}  // namespace dorvqp
