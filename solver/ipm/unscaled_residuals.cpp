#include "unscaled_residuals.h"

#include <algorithm>
#include <cmath>

#include "symmetric_product.h"

namespace dorvqp {
void originalVariables(const Scaling& scaling, const Iterate& it, std::vector<double>& x) {
    x.resize(it.x.size());
    for (std::size_t j = 0; j < x.size(); ++j) x[j] = it.x[j] * scaling.D[j];
}

double originalMultiplier(const QpModel& model, const Scaling& scaling, const Iterate& it, std::size_t i) {
    const RowInfo& info = model.rows()[i];
    const auto& sign = model.gSign();
    long double v = 0.0L;
    if (info.kind == RowKind::Equality) v = it.y[info.eqIndex];
    for (int t = 0; t < info.gCount; ++t) v += sign[info.gFirst + t] * static_cast<long double>(it.z[info.gFirst + t]);
    return static_cast<double>(v * scaling.E[i] / scaling.c);
}

void originalMultipliers(const QpModel& model, const Scaling& scaling, const Iterate& it, std::vector<double>& w) {
    w.resize(model.rows().size());
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = originalMultiplier(model, scaling, it, i);
}

void unscaledResiduals(const QpData& p, const QpModel& model, const Scaling& scaling, const Iterate& it,
                       UnscaledResiduals& r) {
    originalVariables(scaling, it, r.x);
    originalMultipliers(model, scaling, it, r.w);
    auto &x = r.x, &w = r.w;
    auto &dual = r.sum, &ax = r.ax;
    dual.assign(p.q.begin(), p.q.end());
    ax.assign(p.m, 0.0L);
    addSymmetricLowerProduct<long double>(p.n, p.P.colStart.data(), p.P.row.data(),
                                          [&](std::int64_t k) { return static_cast<long double>(p.P.value[k]); },
                                          x.data(), dual.data());
    for (std::size_t k = 0; k < p.A.value.size(); ++k) {
        const auto i = p.A.row[k], j = p.A.col[k];
        const long double v = p.A.value[k];
        dual[j] += v * w[i];
        ax[i] += v * x[j];
    }
    r.dualResidual.assign(dual.begin(), dual.end());
    r.primal = r.dual = 0.0;
    for (double v : r.dualResidual) r.dual = std::max(r.dual, std::fabs(v));
    for (std::int64_t i = 0; i < p.m; ++i) {
        if (isFiniteBound(p.l[i])) r.primal = std::max(r.primal, static_cast<double>(p.l[i] - ax[i]));
        if (isFiniteBound(p.u[i])) r.primal = std::max(r.primal, static_cast<double>(ax[i] - p.u[i]));
    }
}

UnscaledResiduals unscaledResiduals(const QpData& p, const QpModel& model, const Scaling& scaling,
                                    const Iterate& it) {
    UnscaledResiduals r;
    unscaledResiduals(p, model, scaling, it, r);
    return r;
}

}  // namespace dorvqp
