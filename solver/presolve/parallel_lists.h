// Sparse vectors that are multiples of one another, found by hashing their
// patterns and scaled values and confirmed entry by entry: what duplicate
// rows and duplicate columns are.
#pragma once

#include <cstdint>
#include <vector>

#include "working_problem.h"

namespace dorvqp {

struct Multiple {
    std::int64_t index;
    double ratio;  // this vector = ratio x the group's first
};
struct ParallelGroup {
    std::int64_t first;
    std::vector<Multiple> multiples;
};

// The live entries of row i, of column j, sorted by index.
std::vector<IndexValue> sortedRow(const WorkingProblem& problem, std::int64_t i);
std::vector<IndexValue> sortedColumn(const WorkingProblem& problem, std::int64_t j);

// vectors[k] sorted by index, of candidates[k]. Only ratios whose every
// entry agrees to a few units of rounding count: near-parallel vectors are
// different rows or columns.
std::vector<ParallelGroup> parallelGroups(const std::vector<std::vector<IndexValue>>& vectors,
                                          const std::vector<std::int64_t>& candidates);

}  // namespace dorvqp
