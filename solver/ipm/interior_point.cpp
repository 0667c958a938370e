#include "interior_point.h"

#include <algorithm>
#include <utility>

#include "starting_point.h"

namespace dorvqp {
namespace {

// A step below this share of the way does not move the iterate visibly.
constexpr double kBlockedStep = 1e-3;

}  // namespace

InteriorPoint::InteriorPoint(const QpData& original, Scaling scaling, const Settings& settings,
                             const RunControl& control, std::shared_ptr<KktFactorization> kept)
    : control_(control),
      model_(original, std::move(scaling)),
      newton_(model_, settings, std::move(kept)),
      termination_(model_, settings),
      endGame_(model_, newton_, termination_, settings, control),
      step_(model_, newton_, settings, control),
      splitColumns_(model_, settings.tolerance) {
    if (splitColumns_.pairs() > 0)
        control_.log(2, "free variables split into two columns: %zu pairs", splitColumns_.pairs());
    const KktChoice& c = newton_.kkt().choice();
    const auto rows = static_cast<long long>(c.normalRows), apart = static_cast<long long>(c.apartColumns);
    if (c.normalEquations && c.compared)
        control_.log(2, "KKT system: normal equations, %lld rows, %lld columns apart (forecast %.2e flops, "
                     "augmented %s%.2e)", rows, apart, c.normalCost, c.augmentedAnalysed ? "" : "at least ",
                     c.augmentedCost);
    else if (c.normalEquations)
        control_.log(2, "KKT system: normal equations, %lld rows, %lld columns apart", rows, apart);
    else if (c.compared)
        control_.log(2, "KKT system: augmented (forecast %.2e flops, normal equations %.2e)", c.augmentedCost,
                     c.normalCost);
}

// The start with unit weights: its factorisation is where the factor
// object chooses its ordering and analyses.
bool InteriorPoint::factorStart() {
    const std::vector<double> ones(static_cast<std::size_t>(model_.mG()), 1.0);
    return newton_.factor(ones, ones);
}

bool InteriorPoint::startingPoint() {
    if (!factorStart()) return false;
    if (model_.P().nonzeros() == 0) return linearStart();
    // A QP starts at the least-squares point of the KKT system with unit
    // weights, its slacks h - G x raised to at least 1, and unit
    // multipliers. (Shifting the least-squares multipliers into the
    // positive orthant, as Mehrotra's start does, can leave multipliers in
    // the thousands on QPs whose dual optimal set is unbounded; nothing
    // pulls them back later, and their rounding then sets a floor under the
    // dual residual.)
    const std::int64_t mG = model_.mG();
    std::vector<double> bx(model_.q().size()), gx;
    for (std::size_t j = 0; j < bx.size(); ++j) bx[j] = -model_.q()[j];
    newton_.solve(bx, model_.beq(), model_.h(), it_.x, it_.y, it_.z);
    model_.multiplyG(it_.x, gx);
    it_.s.resize(mG);
    for (std::int64_t k = 0; k < mG; ++k) {
        it_.s[k] = std::max(model_.h()[k] - gx[k], 1.0);
        it_.z[k] = 1.0;
    }
    return true;
}

// Mehrotra's start: x the least-squares point of the primal rows (Aeq x =
// beq, G x - h as small as it goes), y and z the least-norm multipliers of
// the dual equations Aeq'y + G'z = -q, then the slacks and z shifted into
// the interior together. Each half is one solve on the unit-weight factors.
bool InteriorPoint::linearStart() {
    const std::int64_t mG = model_.mG();
    const std::vector<double> zeroX(model_.q().size(), 0.0), zeroY(model_.beq().size(), 0.0),
        zeroZ(static_cast<std::size_t>(mG), 0.0);
    std::vector<double> bx(model_.q().size()), dx, dy, gx;
    newton_.solve(zeroX, model_.beq(), model_.h(), it_.x, dy, it_.z);
    for (std::size_t j = 0; j < bx.size(); ++j) bx[j] = -model_.q()[j];
    newton_.solve(bx, zeroY, zeroZ, dx, it_.y, it_.z);
    model_.multiplyG(it_.x, gx);
    it_.s.resize(mG);
    for (std::int64_t k = 0; k < mG; ++k) it_.s[k] = model_.h()[k] - gx[k];
    shiftIntoInterior(it_.s, it_.z);
    return true;
}

bool InteriorPoint::warmPoint(const Iterate& warm, double shift) {
    const std::int64_t mG = model_.mG();
    if (warm.x.size() != model_.q().size() || static_cast<std::int64_t>(warm.z.size()) != mG ||
        warm.y.size() != model_.beq().size())
        return false;
    std::vector<double> gx;
    it_ = warm;
    model_.multiplyG(it_.x, gx);
    it_.s.resize(mG);
    for (std::int64_t k = 0; k < mG; ++k) {
        it_.s[k] = std::max(model_.h()[k] - gx[k], shift);
        it_.z[k] = std::max(it_.z[k], shift);
    }
    return true;
}

RunOutcome InteriorPoint::run(const Variant& variant, const Iterate* warm, double warmShift) {
    newton_.kkt().acceptNullPivots(variant.acceptNullPivots);
    newton_.kkt().allowLowPivotThreshold(variant.lowPivotThreshold);
    newton_.kkt().resetRegularisation();
    newton_.kkt().refineCorrectionsOnHost(false);
    termination_.start();
    endGame_.start();
    RunOutcome out;
    // A factorisation that fails because the solve must stop ends the run
    // with the stop's status, not as a breakdown.
    auto failed = [&] { return control_.stopRequest().value_or(Status::numerical_error); };
    if (!(warm && warmPoint(*warm, warmShift)) && !startingPoint()) {
        out.status = failed();
        return out;
    }
    splitColumns_.start(it_);
    double stepLength = 0.0;
    bool startBlocked = true;
    for (int iteration = 0;; ++iteration) {
        computeResiduals(model_, it_, res_);
        const Residuals& res = res_;
        Measures m = termination_.measure(it_, res);
        if (iteration == 0)
            control_.log(1, "%4s %17s %10s %10s %10s %10s %6s", "iter", "objective", "pres", "dres", "gap", "mu", "step");
        control_.log(1, "%4d %+17.10e %10.3e %10.3e %10.3e %10.3e %6.4f", iteration, m.primalObjective,
                     m.primalResidual, m.dualResidual, m.gap, m.mu, stepLength);
        out.iterations = iteration;
        const bool nearlyConverged = termination_.nearlyConverged(m);
        if (nearlyConverged) newton_.kkt().refineCorrectionsOnHost(true);
        if (!termination_.converged(m) && nearlyConverged) endGame_.tryToFinish(it_, m);
        if (iteration > 0 && stepLength >= kBlockedStep) startBlocked = false;
        if (const auto status = termination_.assess(iteration, it_, m, step_.dx(), control_, startBlocked)) {
            out.status = *status;
            break;
        }
        // Near the end one step length: the end game's candidates are judged
        // on paths measured with it.
        stepLength = step_.take(res, m.mu, termination_.residualsMet(m), variant.residualShare,
                                variant.separateSteps && !nearlyConverged, !nearlyConverged, it_);
        if (stepLength < 0.0) {
            out.status = failed();
            break;
        }
        splitColumns_.recentre(it_);
    }
    const KktStatistics& kkt = newton_.statistics();
    control_.log(2, "  KKT factorisations so far %d (%d at the low pivot threshold), refinement steps %d%s",
                 kkt.factorizations, kkt.lowPivotFactorizations, kkt.refinementSteps,
                 kkt.augmentedFallbacks > 0 ? "; the normal equations handed over to the augmented system" : "");
    if (kkt.krylovRefinements > 0)
        control_.log(2, "  Krylov refinements of KKT solves %d", kkt.krylovRefinements);
    const bool converged = out.status == Status::optimal || out.status == Status::optimal_inaccurate;
    out.hasIterate = converged || termination_.hasBest();
    if (converged) {
        out.iterate = it_;
        out.measures = termination_.measure(it_);
    } else if (out.hasIterate) {
        it_ = termination_.best();
        out.iterate = it_;
        out.measures = termination_.bestMeasures();
        if (out.status == Status::dual_infeasible) out.direction = step_.dx();
    }
    return out;
}

}  // namespace dorvqp
