#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "dorvhost/host.h"
#include "dual_refinement.h"
#include "hxexception.h"
#include "iterate.h"
#include "newton.h"
#include "polish.h"
#include "scaling.h"
#include "solver.h"
#include "unscaled_residuals.h"

namespace dorvqp {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double stepToBoundary = 0.995;
constexpr int maxPolishAttempts = 8;
constexpr int maxShrinkAttempts = 3;
constexpr int maxCorrectors = 2;
// Iterations without halving the distance to termination before giving up.
constexpr int stallIterations = 30;
// Residuals up to this many times the tolerance are measured again on the
// original problem.
constexpr double confirmationRange = 100.0;
// How many times the tolerance a residual must exceed for an infeasibility
// certificate to count (at 1e3, QFORPLAN's repeat run claimed infeasibility
// at a primal residual of 1.9e-6 under another BLAS kernel's rounding).
constexpr double certificateResidual = 1e5;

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

// The start: the least-squares point of the KKT system with unit weights,
// its slacks h - G x raised to at least 1, and unit multipliers. (Shifting
// the least-squares multipliers into the positive orthant, as Mehrotra's
// start does, can leave multipliers in the thousands on problems whose dual
// optimal set is unbounded; nothing pulls them back later, and their rounding
// then sets a floor under the dual residual.)
bool startingPoint(QpModel& model, NewtonSystem& newton, Iterate& it) {
    const std::int64_t mG = model.mG();
    std::vector<double> ones(mG, 1.0), bx(model.q().size()), gx;
    for (std::size_t j = 0; j < bx.size(); ++j) bx[j] = -model.q()[j];
    if (!newton.factor(ones, ones)) return false;
    newton.solve(bx, model.beq(), model.h(), it.x, it.y, it.z);
    model.multiplyG(it.x, gx);
    it.s.resize(mG);
    for (std::int64_t k = 0; k < mG; ++k) {
        it.s[k] = std::max(model.h()[k] - gx[k], 1.0);
        it.z[k] = 1.0;
    }
    return true;
}

// What differs between the first run and the one that repeats a breakdown.
struct Variant {
    bool acceptNullPivots;
    // The centring target stays at least this share of the largest residual
    // while the residuals do not pass.
    double residualShare;
};

// Factorisations with null pivots serve degenerate problems best, and a
// target of a tenth of the residual lets complementarity fall fast. The
// repeat keeps an inconsistent system's multipliers growing into an
// infeasibility certificate (full rank) and keeps the iterates centred on
// problems where a fast fall jams them against the boundary far from the
// optimum (a target of ten times the residual: on the smoothing problems of
// the test set, once and three times still jam some).
constexpr Variant firstRun{true, 0.1};
constexpr Variant repeatRun{false, 10.0};

class InteriorPoint {
public:
    InteriorPoint(const Problem& problem, const Settings& settings)
        : original_(problem), settings_(settings),
          scaling_(equilibrate(problem, settings.ruizIterations)),
          model_(applyScaling(problem, scaling_)),
          newton_(model_) {}

    // A run from the starting point; a repeat reuses the KKT system and so
    // its symbolic analysis.
    Result run(Clock::time_point start, const Variant& variant);

private:
    double relativeGap(const Measures& m) const {
        return m.gap / std::max(1.0, std::fabs(m.primalObjective));
    }
    bool converged(const Measures& m) const {
        return m.primalResidual <= settings_.tolerance && m.dualResidual <= settings_.tolerance &&
               relativeGap(m) <= settings_.gapTolerance;
    }
    // Close enough for the active set to be evident.
    bool nearlyConverged(const Measures& m) const {
        return relativeGap(m) <= 1e-6 && m.primalResidual <= 1e-5 && m.dualResidual <= 1e-5;
    }
    // Residuals near the tolerance in the scaled problem, summed in double,
    // are measured again on the original problem in long double: with
    // multipliers near 1e8 the rounding of the double sums can hide a
    // residual several times the tolerance, and as often show one that the
    // original problem does not have (degenerate problems then stall at a
    // floor of a few times the tolerance that is only the sums' rounding).
    Measures confirmed(Measures m, const Iterate& it) const {
        const double near = confirmationRange * settings_.tolerance;
        if (m.primalResidual > near || m.dualResidual > near) return m;
        const UnscaledResiduals u = unscaledResiduals(original_, model_, scaling_, it);
        m.primalResidual = u.primal;
        m.dualResidual = u.dual;
        return m;
    }
    // The measures of an iterate, confirmed on the original problem near the tolerance.
    Measures measure(const Iterate& it) {
        return confirmed(computeMeasures(model_, scaling_, it, computeResiduals(model_, it)), it);
    }
    // How many times too large the worst of the three termination measures is.
    double distanceToTermination(const Measures& m) const {
        return std::max({m.primalResidual / settings_.tolerance, m.dualResidual / settings_.tolerance,
                         relativeGap(m) / settings_.gapTolerance});
    }
    // One predictor-corrector step; returns the step length, or a negative
    // value when the factorisation fails.
    // residualsMet: the residuals already pass the termination test.
    double step(const Residuals& res, double mu, bool residualsMet);
    // Returns the step length of the corrected direction (held in dx_ ...).
    double centralityCorrections(double target, double alpha);
    void log(int iteration, const Measures& m, double stepLength) const;

    const Problem& original_;
    Settings settings_;
    Variant variant_ = firstRun;
    Scaling scaling_;
    QpModel model_;
    NewtonSystem newton_;
    Iterate it_;
    std::vector<double> dx_, dy_, dz_, ds_;
};

double InteriorPoint::step(const Residuals& res, double mu, bool residualsMet) {
    const std::int64_t mG = model_.mG();
    auto& s = it_.s;
    auto& z = it_.z;
    if (!newton_.factor(s, z)) return -1.0;
    std::vector<double> bx(res.dual.size()), by(res.eq.size()), rg(mG), bz(mG), rc(mG);
    for (std::size_t j = 0; j < bx.size(); ++j) bx[j] = -res.dual[j];
    for (std::size_t i = 0; i < by.size(); ++i) by[i] = -res.eq[i];
    for (std::int64_t k = 0; k < mG; ++k) {
        rg[k] = res.ineq[k] + s[k];
        bz[k] = -rg[k] + s[k];  // affine complementarity target s.z -> 0
    }
    // Predictor.
    newton_.solve(bx, by, bz, dx_, dy_, dz_);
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
    double residual = 0.0;
    for (double r : res.dual) residual = std::max(residual, std::fabs(r));
    for (double r : res.eq) residual = std::max(residual, std::fabs(r));
    for (double r : rg) residual = std::max(residual, std::fabs(r));
    if (mu > 0.0 && !residualsMet) sigma = std::max(sigma, std::min(1.0, variant_.residualShare * residual / mu));
    // Corrector with the second-order term of the predictor.
    for (std::int64_t k = 0; k < mG; ++k) {
        rc[k] = s[k] * z[k] + ds_[k] * dz_[k] - sigma * mu;
        bz[k] = -rg[k] + rc[k] / z[k];
    }
    newton_.solve(bx, by, bz, dx_, dy_, dz_);
    for (std::int64_t k = 0; k < mG; ++k) ds_[k] = (-rc[k] - s[k] * dz_[k]) / z[k];
    double alpha = std::min(maxStep(s, ds_), maxStep(z, dz_));
    if (mG > 0 && mu > 0.0) alpha = centralityCorrections(sigma * mu, alpha);
    alpha = std::min(1.0, stepToBoundary * alpha);
    for (std::size_t j = 0; j < dx_.size(); ++j) it_.x[j] += alpha * dx_[j];
    for (std::size_t i = 0; i < dy_.size(); ++i) it_.y[i] += alpha * dy_[i];
    for (std::int64_t k = 0; k < mG; ++k) {
        s[k] += alpha * ds_[k];
        z[k] += alpha * dz_[k];
    }
    return alpha;
}

double InteriorPoint::centralityCorrections(double target, double alpha) {
    // Gondzio's correctors: aim a longer step at products s.z inside
    // [0.1, 10] * target and keep the correction while it lengthens the step.
    const std::int64_t mG = model_.mG();
    const auto& s = it_.s;
    const auto& z = it_.z;
    std::vector<double> zero(dx_.size(), 0.0), zeroEq(dy_.size(), 0.0), bz(mG), t(mG);
    std::vector<double> cx, cy, cz, cs(mG), tx, ty, tz, ts(mG);
    for (int c = 0; c < maxCorrectors && alpha < 1.0; ++c) {
        const double trial = std::min(1.0, 1.5 * alpha + 0.1);
        for (std::int64_t k = 0; k < mG; ++k) {
            const double v = (s[k] + trial * ds_[k]) * (z[k] + trial * dz_[k]);
            t[k] = v < 0.1 * target ? 0.1 * target - v : v > 10.0 * target ? std::max(10.0 * target - v, -10.0 * target) : 0.0;
            bz[k] = -t[k] / z[k];
        }
        newton_.solve(zero, zeroEq, bz, cx, cy, cz);
        for (std::int64_t k = 0; k < mG; ++k) cs[k] = (t[k] - s[k] * cz[k]) / z[k];
        tx = dx_, ty = dy_, tz = dz_, ts = ds_;
        for (std::size_t j = 0; j < tx.size(); ++j) tx[j] += cx[j];
        for (std::size_t i = 0; i < ty.size(); ++i) ty[i] += cy[i];
        for (std::int64_t k = 0; k < mG; ++k) tz[k] += cz[k], ts[k] += cs[k];
        const double corrected = std::min(maxStep(s, ts), maxStep(z, tz));
        if (corrected < alpha + 0.01) break;
        dx_.swap(tx), dy_.swap(ty), dz_.swap(tz), ds_.swap(ts);
        alpha = corrected;
    }
    return alpha;
}

void InteriorPoint::log(int iteration, const Measures& m, double stepLength) const {
    if (!settings_.log) return;
    if (iteration == 0)
        std::fprintf(settings_.log, "%4s %17s %10s %10s %10s %10s %6s\n", "iter", "objective", "pres",
                     "dres", "gap", "mu", "step");
    std::fprintf(settings_.log, "%4d %+17.10e %10.3e %10.3e %10.3e %10.3e %6.4f\n", iteration,
                 m.primalObjective, m.primalResidual, m.dualResidual, m.gap, m.mu, stepLength);
    std::fflush(settings_.log);
}

Result InteriorPoint::run(Clock::time_point start, const Variant& variant) {
    variant_ = variant;
    newton_.kkt().acceptNullPivots(variant.acceptNullPivots);
    newton_.kkt().resetRegularisation();
    Result result;
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    if (!startingPoint(model_, newton_, it_)) {
        result.status = Status::numerical_error;
        result.seconds = elapsed();
        return result;
    }
    const double eps = settings_.infeasibilityTolerance;
    double stepLength = 0.0;
    // The best iterate so far by its distance to the termination test; it is
    // what a run that ends without converging reports.
    Iterate best = it_;
    Measures bestMeasures;  // unknown until an iterate is measured
    bestMeasures.primalObjective = bestMeasures.primalResidual = bestMeasures.dualResidual = bestMeasures.gap = NAN;
    double bestMerit = HUGE_VAL, progressMerit = HUGE_VAL, progressInfeasibility = HUGE_VAL;
    int sinceImprovement = 0, polishAttempts = 0, refineAttempts = 0, shrinkAttempts = 0;
    for (int iteration = 0;; ++iteration) {
        Residuals res = computeResiduals(model_, it_);
        Measures m = confirmed(computeMeasures(model_, scaling_, it_, res), it_);
        log(iteration, m, stepLength);
        result.iterations = iteration;
        if (!converged(m) && nearlyConverged(m)) {
            Iterate polished;
            auto accept = [&](const char* what) {
                const Measures pm = measure(polished);
                if (!converged(pm)) return false;
                it_ = polished;
                m = pm;
                if (settings_.log) std::fprintf(settings_.log, "%s\n", what);
                return true;
            };
            // The multipliers' correction against the original problem's residual.
            auto refined = [&](const Iterate& from, const char* what) {
                const UnscaledResiduals u = unscaledResiduals(original_, model_, scaling_, from);
                return refineMultipliers(model_, newton_, scaling_, u.dualResidual, from, polished) && accept(what);
            };
            // The polish costs a factorisation, so a few attempts; settling
            // the bound multipliers costs products only, so every iterate.
            bool done = false;
            if (polishAttempts < maxPolishAttempts) {
                ++polishAttempts;
                done = polish(model_, newton_.kkt(), scaling_, settings_.tolerance, it_, polished) && accept("polished");
            }
            if (!done) {
                settleBoundMultipliers(model_, it_, polished);
                done = accept("bound multipliers settled");
            }
            // The multipliers' correction also costs a factorisation.
            if (!done && refineAttempts < maxPolishAttempts) {
                ++refineAttempts;
                done = refined(it_, "multipliers refined");
            }
            // Last, multipliers drawn in from a drift along the unbounded
            // dual optimal set, then corrected: a few factorisations each.
            if (!done && shrinkAttempts < maxShrinkAttempts) {
                ++shrinkAttempts;
                const auto regularisation = newton_.kkt().regularisation();
                Iterate shrunk;
                if (shrinkMultipliers(model_, newton_.kkt(), it_, shrunk)) {
                    polished = shrunk;
                    if (!accept("multipliers shrunk")) refined(shrunk, "shrunk multipliers refined");
                }
                newton_.kkt().restoreRegularisation(regularisation);
            }
        }
        // Progress is halving the distance to termination or the larger
        // residual since the last progress: on problems whose path is long
        // the gap can grow for many iterations while the residuals fall.
        const double merit = distanceToTermination(m);
        if (!std::isfinite(merit)) {  // a breakdown: report the best iterate before it
            result.status = Status::numerical_error;
            break;
        }
        const double infeasibility = std::max(m.primalResidual, m.dualResidual);
        if (merit < 0.5 * progressMerit || infeasibility < 0.5 * progressInfeasibility) {
            sinceImprovement = 0;
            progressMerit = std::min(progressMerit, merit);
            progressInfeasibility = std::min(progressInfeasibility, infeasibility);
        } else {
            ++sinceImprovement;
        }
        if (merit < bestMerit) {
            bestMerit = merit;
            best = it_;
            bestMeasures = m;
        }
        if (converged(m)) {
            result.status = Status::optimal;
            break;
        }
        // A certificate counts only while the corresponding residual is far
        // from met: near an optimum of a degenerate problem, large
        // multipliers can look like one.
        if (iteration > 0 && m.primalResidual > certificateResidual * settings_.tolerance &&
            certifiesPrimalInfeasible(model_, scaling_, it_.y, it_.z, eps)) {
            result.status = Status::primal_infeasible;
            bestMeasures = m;
            best = it_;
            break;
        }
        if (iteration > 0 && m.dualResidual > certificateResidual * settings_.tolerance &&
            certifiesDualInfeasible(model_, scaling_, dx_, eps)) {
            result.status = Status::dual_infeasible;
            bestMeasures = m;
            best = it_;
            break;
        }
        if (iteration >= settings_.maxIterations) {
            result.status = Status::max_iterations;
            break;
        }
        if (settings_.timeLimit > 0.0 && elapsed() > settings_.timeLimit) {
            result.status = Status::time_limit;
            break;
        }
        if (sinceImprovement >= stallIterations) {
            result.status = Status::numerical_error;
            break;
        }
        stepLength = step(res, m.mu,
                          m.primalResidual <= settings_.tolerance && m.dualResidual <= settings_.tolerance);
        if (stepLength < 0.0) {
            result.status = Status::numerical_error;
            break;
        }
    }
    if (result.status != Status::optimal) {
        it_ = best;
    } else {
        bestMeasures = measure(it_);
    }
    result.objective = bestMeasures.primalObjective;
    result.primalResidual = bestMeasures.primalResidual;
    result.dualResidual = bestMeasures.dualResidual;
    result.gap = bestMeasures.gap;
    result.x.resize(it_.x.size());
    for (std::size_t j = 0; j < it_.x.size(); ++j) result.x[j] = it_.x[j] * scaling_.D[j];
    result.seconds = elapsed();
    return result;
}

}  // namespace

const char* statusName(Status status) {
    switch (status) {
        case Status::optimal: return "optimal";
        case Status::primal_infeasible: return "primal_infeasible";
        case Status::dual_infeasible: return "dual_infeasible";
        case Status::max_iterations: return "max_iterations";
        case Status::time_limit: return "time_limit";
        case Status::numerical_error: return "numerical_error";
    }
    return "numerical_error";
}

Result solve(const Problem& problem, const Settings& settings) {
    const Clock::time_point start = Clock::now();
    // The solve is one host call: arrays the library leaves to the host's
    // clean-up are released when it returns.
    dorvhost::HostScope call;
    try {
        // A run that breaks down is repeated in the time that is left.
        InteriorPoint ipm(problem, settings);
        Result first = ipm.run(start, firstRun);
        if (first.status != Status::numerical_error ||
            (settings.timeLimit > 0.0 && first.seconds >= settings.timeLimit))
            return first;
        if (settings.log) std::fprintf(settings.log, "again with full-rank factorisations, centred closer\n");
        Result second = ipm.run(start, repeatRun);
        Result& kept = second.status == Status::numerical_error ? first : second;
        kept.iterations = first.iterations + second.iterations;
        kept.seconds = second.seconds;
        return kept;
    } catch (const dorvhost::HostError& e) {
        if (settings.log) std::fprintf(settings.log, "library error %s: %s\n", e.identifier().c_str(), e.text().c_str());
    } catch (const IUserException& e) {
        if (settings.log) std::fprintf(settings.log, "factorisation error %s: %s\n", e.identifier().c_str(), e.message().c_str());
    }
    Result failed;
    failed.status = Status::numerical_error;
    failed.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return failed;
}

}  // namespace dorvqp
