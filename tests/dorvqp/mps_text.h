// Small MPS texts for the reader's tests: dense views of what was read and a
// line in the fixed layout's columns.
#pragma once

#include <string>
#include <vector>

#include "dorvqp/problem.h"

namespace dorvqptest {

using Dense = std::vector<std::vector<double>>;

inline Dense dense(const dorvqp::SparseMatrix& a) {
    Dense d(static_cast<std::size_t>(a.rows), std::vector<double>(static_cast<std::size_t>(a.cols), 0.0));
    for (std::int64_t j = 0; j < a.cols; ++j)
        for (std::int64_t k = a.colStart[j]; k < a.colStart[j + 1]; ++k) d[a.rowIndex[k]][j] += a.values[k];
    return d;
}

// The full symmetric P of a problem that holds either triangle or both
// (where both hold an entry, they agree).
inline Dense denseSymmetric(const dorvqp::SparseMatrix& P) {
    Dense d = dense(P);
    for (std::size_t i = 0; i < d.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) d[i][j] = d[j][i] = d[i][j] != 0.0 ? d[i][j] : d[j][i];
    return d;
}

// Fields in columns 2-3, 5-12, 15-22, 25-36, 40-47, 50-61.
inline std::string fixedLine(const std::vector<std::string>& fields) {
    static const std::size_t starts[] = {1, 4, 14, 24, 39, 49};
    std::string line;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        line.resize(starts[k], ' ');
        line += fields[k];
    }
    return line + "\n";
}

}  // namespace dorvqptest
