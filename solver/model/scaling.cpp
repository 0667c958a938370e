#include "scaling.h"

#include <algorithm>
#include <cmath>

namespace dorvqp {
namespace {

// The nearest power of two: scaling by it is exact, so the scaled problem is
// the original one and its residuals are the original ones, scaled.
double powerOfTwo(double v) { return std::exp2(std::round(std::log2(v))); }

double balance(double norm, double minFactor, double maxFactor) {
    if (norm < 1e-12) return 1.0;
    return std::clamp(1.0 / std::sqrt(norm), minFactor, maxFactor);
}

// Infinity norms of the columns of the scaled P (both triangles, without c).
void scaledPColumnNorms(const QpData& p, const Scaling& s, std::vector<double>& colNorm) {
    colNorm.assign(p.n, 0.0);
    for (std::size_t k = 0; k < p.P.value.size(); ++k) {
        const auto i = p.P.row[k], j = p.P.col[k];
        const double v = std::fabs(p.P.value[k] * s.D[i] * s.D[j]);
        colNorm[j] = std::max(colNorm[j], v);
        colNorm[i] = std::max(colNorm[i], v);
    }
}

// Infinity norms of the KKT columns: variables (P both triangles, A) and rows of A.
void kktColumnNorms(const QpData& p, const Scaling& s, std::vector<double>& colNorm,
                    std::vector<double>& rowNorm) {
    scaledPColumnNorms(p, s, colNorm);
    rowNorm.assign(p.m, 0.0);
    for (std::size_t k = 0; k < p.A.value.size(); ++k) {
        const auto i = p.A.row[k], j = p.A.col[k];
        const double v = std::fabs(p.A.value[k] * s.E[i] * s.D[j]);
        colNorm[j] = std::max(colNorm[j], v);
        rowNorm[i] = std::max(rowNorm[i], v);
    }
}

}  // namespace

double Scaling::originalDualNorm(const std::vector<double>& v) const {
    double norm = 0.0;
    for (std::size_t j = 0; j < v.size(); ++j) norm = std::max(norm, std::fabs(originalDualResidual(j, v[j])));
    return norm;
}

Scaling Scaling::costAtItsSize() const {
    Scaling s = *this;
    s.c = 1.0;
    return s;
}

Scaling noScaling(const QpData& p) {
    Scaling s;
    s.D.assign(p.n, 1.0);
    s.E.assign(p.m, 1.0);
    return s;
}

Scaling equilibrate(const QpData& p, int iterations, double minFactor, double maxFactor) {
    Scaling s = noScaling(p);
    std::vector<double> colNorm, rowNorm;
    for (int it = 0; it < iterations; ++it) {
        kktColumnNorms(p, s, colNorm, rowNorm);
        for (std::int64_t j = 0; j < p.n; ++j) s.D[j] *= balance(colNorm[j], minFactor, maxFactor);
        for (std::int64_t i = 0; i < p.m; ++i) s.E[i] *= balance(rowNorm[i], minFactor, maxFactor);
    }
    for (double& d : s.D) d = powerOfTwo(d);
    for (double& e : s.E) e = powerOfTwo(e);
    // Cost scaling: bring the larger of the mean column norm of the scaled P and
    // the largest scaled linear cost to about 1.
    std::vector<double> pNorm;
    scaledPColumnNorms(p, s, pNorm);
    double meanP = 0.0, maxQ = 0.0;
    for (std::int64_t j = 0; j < p.n; ++j) {
        meanP += pNorm[j];
        maxQ = std::max(maxQ, std::fabs(p.q[j] * s.D[j]));
    }
    if (p.n > 0) meanP /= static_cast<double>(p.n);
    const double costNorm = std::max(meanP, maxQ);
    s.c = costNorm < 1e-12 ? 1.0 : powerOfTwo(std::clamp(1.0 / costNorm, minFactor, maxFactor));
    // The factor's floor leaves costs beyond 1e4 / minFactor larger than
    // any scaled data (1e150 stays 1e146, whose products overflow): those
    // come down to maxFactor. (On the test sets the scaled cost is at most
    // 12, so this never applies there.)
    if (costNorm * s.c > maxFactor) s.c = powerOfTwo(maxFactor / costNorm);
    return s;
}

}  // namespace dorvqp
