#include "step.h"

#include <algorithm>
#include <cmath>

namespace dorvqp {
namespace {

// Separate primal and dual steps may let the dual residual grow by the
// P dx term; more than this factor per iteration and it runs away (QE226:
// 3e-5 to 2e6 in 30 iterations), so the step is then taken as one. Nor does
// the dual step go further where the primal one is short: the direction is
// then a poor one, and taken further it sends degenerate multipliers off
// along their unbounded face (QETAMACR's first steps of 0.2..0.5 left them
// at their rounding floor).
constexpr double dualGrowthCap = 2.0;
// The same floor holds the other way round: on an LP (no P dx term, so each
// residual falls by its own step) the primal variables may go further than
// the dual ones where the dual step is at least this (qap15 38+ -> 18
// iterations; from any dual step, pds-06's solves needed 22 Krylov
// refinements instead of 4 and Kennington's times were 8% longer).
constexpr double shortStep = 0.5;

// A centrality correction is kept where it lengthens the step by this much;
// from a step within this of 1 none can, so none is solved for.
constexpr double correctionGain = 0.01;

// Far from the end a direction needs to be accurate only against what the
// step is to reduce (an inexact Newton step): its solves stop refining once
// the KKT residual is this share of the iterate's largest residual or of
// mu, whichever is smaller. (Refined to rounding there, a predictor took 4
// or 5 solves on the large CONT and CVXQP problems for digits that the next
// iterate did not keep.)
constexpr double forcingShare = 0.1;
// ... and never looser than this share of the accuracy below which a solve
// at the low pivot threshold counts as failing (Settings::lowPivotAccuracy),
// so that a loose solve is not taken for a poor factorisation.
constexpr double forcingCapShare = 0.01;

// Largest a in (0, 1] with v + a dv >= 0.
double maxStep(const std::vector<double>& v, const std::vector<double>& dv) {
    double step = 1.0;
    for (std::size_t k = 0; k < v.size(); ++k)
        if (dv[k] < 0.0) step = std::min(step, -v[k] / dv[k]);
    return step;
}

double meanComplementarity(const std::vector<double>& s, const std::vector<double>& ds,
                           const std::vector<double>& z, const std::vector<double>& dz, double a) {
    double sum = 0.0;
    for (std::size_t k = 0; k < s.size(); ++k) sum += (s[k] + a * ds[k]) * (z[k] + a * dz[k]);
    return s.empty() ? 0.0 : sum / static_cast<double>(s.size());
}

}  // namespace

PredictorCorrector::PredictorCorrector(const QpModel& model, NewtonSystem& newton, const Settings& settings,
                                       const RunControl& control)
    : model_(model), newton_(newton), settings_(settings), control_(control) {
    const std::size_t n = static_cast<std::size_t>(model.n()), mEq = static_cast<std::size_t>(model.mEq()),
                      mG = static_cast<std::size_t>(model.mG());
    bx_.resize(n);
    by_.resize(mEq);
    rg_.resize(mG);
    bz_.resize(mG);
    rc_.resize(mG);
    zeroX_.assign(n, 0.0);
    zeroY_.assign(mEq, 0.0);
    target_.resize(mG);
    cb_.resize(mG);
    cs_.resize(mG);
}

double PredictorCorrector::take(const Residuals& res, double mu, bool residualsMet, double residualShare,
                                bool separateSteps, bool inexact, Iterate& it) {
    const std::int64_t mG = model_.mG();
    auto& s = it.s;
    auto& z = it.z;
    if (!newton_.factor(s, z)) return -1.0;
    auto &bx = bx_, &by = by_, &rg = rg_, &bz = bz_, &rc = rc_;
    for (std::size_t j = 0; j < bx.size(); ++j) bx[j] = -res.dual[j];
    for (std::size_t i = 0; i < by.size(); ++i) by[i] = -res.eq[i];
    for (std::int64_t k = 0; k < mG; ++k) {
        rg[k] = res.ineq[k] + s[k];
        bz[k] = -rg[k] + s[k];  // affine complementarity target s.z -> 0
    }
    double residual = 0.0;
    for (double r : res.dual) residual = std::max(residual, std::fabs(r));
    for (double r : res.eq) residual = std::max(residual, std::fabs(r));
    for (double r : rg) residual = std::max(residual, std::fabs(r));
    RefinementTarget target;
    if (inexact)
        target.absolute = std::min(forcingCapShare * settings_.lowPivotAccuracy, forcingShare * std::min(residual, mu));
    // Predictor.
    newton_.solve(bx, by, bz, dx_, dy_, dz_, target);
    ds_.resize(mG);
    for (std::int64_t k = 0; k < mG; ++k) ds_[k] = -s[k] - s[k] / z[k] * dz_[k];
    const double affine = std::min(maxStep(s, ds_), maxStep(z, dz_));
    const double muAffine = meanComplementarity(s, ds_, z, dz_, affine);
    double sigma = mu > 0.0 ? std::pow(std::min(1.0, muAffine / mu), 3) : 0.0;
    // Keep complementarity from racing ahead of feasibility: once s.z is far
    // below the residuals, z/s spans too many orders for the Newton system
    // to reduce them. The target stays at least a share of the residual,
    // unless the residuals already pass: then what is left of them is
    // rounding, and only the gap needs to close.
    if (mu > 0.0 && !residualsMet) sigma = std::max(sigma, std::min(1.0, residualShare * residual / mu));
    if (control_.mustStop()) return -1.0;
    // Corrector with the second-order term of the predictor.
    for (std::int64_t k = 0; k < mG; ++k) {
        rc[k] = s[k] * z[k] + ds_[k] * dz_[k] - sigma * mu;
        bz[k] = -rg[k] + rc[k] / z[k];
    }
    const double residualLeft = newton_.solve(bx, by, bz, dx_, dy_, dz_, target);
    for (std::int64_t k = 0; k < mG; ++k) ds_[k] = (-rc[k] - s[k] * dz_[k]) / z[k];
    double alpha = std::min(maxStep(s, ds_), maxStep(z, dz_));
    if (mG > 0 && mu > 0.0) alpha = centralityCorrections(it, sigma * mu, alpha, residualLeft);
    alpha = std::min(1.0, settings_.stepToBoundary * alpha);
    // A slack held near its bound need not hold the multipliers back: on
    // chains of rows whose active set moves a few hundred rows per iteration
    // (LISWET) the dual step can be 4x the primal one. The dual residual then
    // falls by the dual step, less (primal - dual) P dx. (On a QP a primal
    // step longer than the dual one slowed QETAMACR 17 -> 60 iterations:
    // there only the dual goes further.) The multipliers settle early: taken
    // from the third iteration on, the longer dual steps gained nothing on
    // LISWET.
    double primalStep = alpha, dualStep = alpha;
    const double primal = separateSteps ? std::min(1.0, settings_.stepToBoundary * maxStep(s, ds_)) : alpha;
    const double dual = separateSteps ? std::min(1.0, settings_.stepToBoundary * maxStep(z, dz_)) : alpha;
    if (model_.P().nonzeros() == 0 && primal > dual && dual >= shortStep) {
        primalStep = primal, dualStep = dual;
    } else if (dual > primal && primal >= shortStep) {
        // The dual residual after the steps, (1 - dual) r + (primal - dual) P dx.
        model_.multiplyP(dx_, tx_);
        double now = 0.0, after = 0.0;
        for (std::size_t j = 0; j < tx_.size(); ++j) {
            now = std::max(now, std::fabs(res.dual[j]));
            after = std::max(after, std::fabs((1.0 - dual) * res.dual[j] + (primal - dual) * tx_[j]));
        }
        if (after <= dualGrowthCap * now) primalStep = primal, dualStep = dual;
    }
    for (std::size_t j = 0; j < dx_.size(); ++j) it.x[j] += primalStep * dx_[j];
    for (std::size_t i = 0; i < dy_.size(); ++i) it.y[i] += dualStep * dy_[i];
    for (std::int64_t k = 0; k < mG; ++k) {
        s[k] += primalStep * ds_[k];
        z[k] += dualStep * dz_[k];
    }
    return std::min(primalStep, dualStep);
}

double PredictorCorrector::centralityCorrections(const Iterate& it, double target, double alpha,
                                                 double residualLeft) {
    // Gondzio's correctors: aim a longer step at products s.z inside
    // [0.1, 10] * target and keep the correction while it lengthens the step.
    // A correction is added to a direction that has the corrector's residual
    // already: refined below that, the sum would be no more accurate.
    const RefinementTarget correctionTarget{RefinementTarget{}.relative, residualLeft};
    const std::int64_t mG = model_.mG();
    const auto& s = it.s;
    const auto& z = it.z;
    auto &bz = cb_, &t = target_, &cx = cx_, &cy = cy_, &cz = cz_, &cs = cs_, &tx = tx_, &ty = ty_, &tz = tz_,
         &ts = ts_;
    for (int c = 0; c < settings_.maxCorrectors && alpha + correctionGain <= 1.0 && !control_.mustStop(); ++c) {
        const double trial = std::min(1.0, 1.5 * alpha + 0.1);
        for (std::int64_t k = 0; k < mG; ++k) {
            const double v = (s[k] + trial * ds_[k]) * (z[k] + trial * dz_[k]);
            t[k] = v < 0.1 * target ? 0.1 * target - v : v > 10.0 * target ? std::max(10.0 * target - v, -10.0 * target) : 0.0;
            bz[k] = -t[k] / z[k];
        }
        newton_.solve(zeroX_, zeroY_, bz, cx, cy, cz, correctionTarget);
        for (std::int64_t k = 0; k < mG; ++k) cs[k] = (t[k] - s[k] * cz[k]) / z[k];
        tx = dx_, ty = dy_, tz = dz_, ts = ds_;
        for (std::size_t j = 0; j < tx.size(); ++j) tx[j] += cx[j];
        for (std::size_t i = 0; i < ty.size(); ++i) ty[i] += cy[i];
        for (std::int64_t k = 0; k < mG; ++k) tz[k] += cz[k], ts[k] += cs[k];
        const double corrected = std::min(maxStep(s, ts), maxStep(z, tz));
        if (corrected < alpha + correctionGain) break;
        dx_.swap(tx), dy_.swap(ty), dz_.swap(tz), ds_.swap(ts);
        alpha = corrected;
    }
    return alpha;
}

}  // namespace dorvqp
