#include "unscaled_residuals.h"

#include <algorithm>
#include <cmath>

#include "symmetric_product.h"

namespace dorvqp {
std::vector<double> originalVariables(const Scaling& scaling, const Iterate& it) {
    std::vector<double> x(it.x.size());
    for (std::size_t j = 0; j < x.size(); ++j) x[j] = it.x[j] * scaling.D[j];
    return x;
}

std::vector<double> originalMultipliers(const QpModel& model, const Scaling& scaling, const Iterate& it) {
    const auto& rows = model.rows();
    const auto& sign = model.gSign();
    std::vector<double> w(rows.size(), 0.0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        long double v = 0.0L;
        if (info.kind == RowKind::Equality) v = it.y[info.eqIndex];
        for (int t = 0; t < info.gCount; ++t) v += sign[info.gFirst + t] * static_cast<long double>(it.z[info.gFirst + t]);
        w[i] = static_cast<double>(v * scaling.E[i] / scaling.c);
    }
    return w;
}

UnscaledResiduals unscaledResiduals(const QpData& p, const QpModel& model, const Scaling& scaling,
                                    const Iterate& it) {
    const std::vector<double> x = originalVariables(scaling, it);
    const std::vector<double> w = originalMultipliers(model, scaling, it);
    std::vector<long double> dual(p.n), ax(p.m, 0.0L);
    for (std::int64_t j = 0; j < p.n; ++j) dual[j] = p.q[j];
    addSymmetricLowerProduct<long double>(p.n, p.P.colStart.data(), p.P.row.data(),
                                          [&](std::int64_t k) { return static_cast<long double>(p.P.value[k]); },
                                          x.data(), dual.data());
    for (std::size_t k = 0; k < p.A.value.size(); ++k) {
        const auto i = p.A.row[k], j = p.A.col[k];
        const long double v = p.A.value[k];
        dual[j] += v * w[i];
        ax[i] += v * x[j];
    }
    UnscaledResiduals r;
    r.dualResidual.assign(dual.begin(), dual.end());
    for (double v : r.dualResidual) r.dual = std::max(r.dual, std::fabs(v));
    for (std::int64_t i = 0; i < p.m; ++i) {
        if (isFiniteBound(p.l[i])) r.primal = std::max(r.primal, static_cast<double>(p.l[i] - ax[i]));
        if (isFiniteBound(p.u[i])) r.primal = std::max(r.primal, static_cast<double>(ax[i] - p.u[i]));
    }
    return r;
}

}  // namespace dorvqp
