#include "ccs_fixture.h"

namespace solvertest {

namespace {
kkt::LowerCcs fromDense(const std::vector<std::vector<double>>& full, bool lowerOnly,
                        bool keepZeroDiagonal) {
    kkt::LowerCcs m;
    m.n = static_cast<std::int64_t>(full.size());
    for (std::int64_t j = 0; j < m.n; ++j) {
        for (std::int64_t i = lowerOnly ? j : 0; i < m.n; ++i) {
            double v = full[i][j];
            if (v != 0.0 || (keepZeroDiagonal && i == j)) {
                m.ir.push_back(i);
                m.pr.push_back(v);
            }
        }
        m.jc.push_back(m.nnz());
    }
    return m;
}
}  // namespace

kkt::LowerCcs lowerTriangle(const std::vector<std::vector<double>>& full, bool keepZeroDiagonal) {
    return fromDense(full, true, keepZeroDiagonal);
}

kkt::LowerCcs bothTriangles(const std::vector<std::vector<double>>& full) {
    return fromDense(full, false, false);
}

}  // namespace solvertest
