// A matrix in compressed columns, borrowed: the solver's one way to walk the
// scaled data (host arrays) and the original data (QpData) alike.
#pragma once

#include <cstdint>

#include "qp_data.h"

namespace dorvqp {

struct SparseView {
    std::int64_t rows = 0;
    std::int64_t cols = 0;
    const std::int64_t* colStart = nullptr;  // cols + 1
    const std::int64_t* rowIndex = nullptr;
    const double* values = nullptr;

    std::int64_t nonzeros() const { return colStart ? colStart[cols] : 0; }
    // f(i, j, k) for every stored entry k = (i, j), column by column.
    template <typename F>
    void forEach(F f) const {
        for (std::int64_t j = 0; j < cols; ++j)
            for (std::int64_t k = colStart[j]; k < colStart[j + 1]; ++k) f(rowIndex[k], j, k);
    }
};

inline SparseView view(const Coordinates& c) {
    return {c.rows, c.cols, c.colStart.data(), c.row.data(), c.value.data()};
}

}  // namespace dorvqp
