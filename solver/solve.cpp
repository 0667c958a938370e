// The entry point: one solve is one host call, a first run and, when that
// breaks down, a repeat that differs in what it does; the outcome is reported
// on the user's problem.
#include "dorvqp/solve.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "dorvhost/host.h"
#include "hxexception.h"
#include "certificate_projection.h"
#include "elastic.h"
#include "interior_point.h"
#include "measures.h"
#include "presolved_solve.h"
#include "qp_data.h"
#include "rounding_floor.h"
#include "run_choice.h"
#include "run_control.h"
#include "solve_problem.h"
#include "user_solution.h"

namespace dorvqp {
namespace {

// Factorisations with null pivots serve degenerate problems best, and a
// target of a tenth of the residual lets complementarity fall fast. The
// repeat keeps an inconsistent system's multipliers growing into an
// infeasibility certificate (full rank) and keeps the iterates centred on
// problems where a fast fall jams them against the boundary far from the
// optimum (a target of ten times the residual: on the smoothing problems of
// the test set, once and three times still jam some). The repeat factors at
// the usual pivot threshold throughout, and with one step length for the
// primal and the dual variables.
Variant firstRun(const Settings& s) { return {true, s.residualShare, true, s.separateStepLengths}; }
Variant repeatRun(const Settings& s) { return {false, s.repeatResidualShare, false, false}; }

Result report(const InteriorPoint& ipm, const RunOutcome& run, double tolerance, double seconds) {
    const QpData& data = ipm.model().original();
    Result r;
    r.status = run.status;
    r.iterations = run.iterations;
    r.seconds = seconds;
    // Without an iterate every measure stays unknown. (A problem without
    // variables has an empty x all the same.)
    if (!run.hasIterate) return r;
    r.gap = run.measures.gap;
    // The iterations measure in the scaled problem and check on the original
    // one only near the tolerance; far from it a row of large terms can look
    // twenty times better in the scaled double sums than it is. What is
    // reported is the check of the vectors returned.
    UserSolution s = userSolution(ipm.model(), run.iterate.x, run.iterate.y, run.iterate.z,
                                  std::max(run.measures.dualResidual, tolerance));
    r.x = std::move(s.x);
    r.y = std::move(s.y);
    r.z = std::move(s.z);
    r.objective = data.userObjective(s.measure.objective);
    r.primalResidual = s.measure.primalResidual;
    r.dualResidual = s.measure.dualResidual;
    // A multiplier pushing a side that is not there (those of forcing rows
    // are read back from the dual equations, and can come out so) leaves
    // the point that much dual residual: no optimum stands on it.
    if ((run.status == Status::optimal || run.status == Status::optimal_inaccurate) &&
        !(s.measure.signViolation <= tolerance)) {
        r.status = Status::numerical_error;
        r.dualResidual = std::max(r.dualResidual, s.measure.signViolation);
    }
    if (run.status == Status::primal_infeasible) {
        // Diverging multipliers, brought to a largest entry of 1.
        double size = 0.0;
        for (double v : r.y) size = std::max(size, std::fabs(v));
        for (double v : r.z) size = std::max(size, std::fabs(v));
        r.certificateY = r.y;
        r.certificateZ = r.z;
        if (size > 0.0) {
            for (double& v : r.certificateY) v /= size;
            for (double& v : r.certificateZ) v /= size;
        }
    }
    if (run.status == Status::dual_infeasible) ipm.model().originalVariables(run.direction, r.direction);
    return r;
}

// An infeasibility status stands only on a certificate that proves it on the
// problem's own data (the check a reader of the solution file repeats); one
// that does not is reported as the breakdown it is.
void confirmCertificate(const QpData& data, const Settings& settings, const RunControl& control, Result& r) {
    const auto n = static_cast<std::size_t>(data.n), m = static_cast<std::size_t>(data.userRows);
    const double tol = settings.infeasibilityTolerance;
    if (r.status == Status::primal_infeasible &&
        !(r.certificateY.size() == m && r.certificateZ.size() == n &&
          measureFarkas(data, r.certificateY, r.certificateZ).proves(tol))) {
        control.log(1, "the infeasibility certificate does not hold on the original problem");
        r.status = Status::numerical_error;
    }
    if (r.status == Status::dual_infeasible &&
        !(r.direction.size() == n && measureRay(data, r.direction).proves(tol))) {
        control.log(1, "the unboundedness direction does not hold on the original problem");
        r.status = Status::numerical_error;
    }
}

// A primal residual that is not rounding on the problem's scale: a millionth
// of its largest finite side (or of 1).
bool farFromFeasible(const QpData& data, double primalResidual) {
    double scale = 1.0;
    for (std::int64_t i = 0; i < data.m; ++i) {
        if (isFiniteBound(data.l[i])) scale = std::max(scale, std::fabs(data.l[i]));
        if (isFiniteBound(data.u[i])) scale = std::max(scale, std::fabs(data.u[i]));
    }
    return primalResidual > 1e-6 * scale;
}

// Row i of QpData as the user numbers it (one-based): a row of A, or the
// bound of a variable.
std::string rowName(const QpData& data, std::int64_t i) {
    if (i < data.userRows) return "row " + std::to_string(i + 1);
    return "the bound of variable " + std::to_string(data.boundVariable[i - data.userRows] + 1);
}

// A breakdown whose dual residual is met and whose primal residual is only
// the rounding of rows too large for the tolerance: said as such, since no
// other run can do better in double precision. When the gap too is met but
// for those rows' share of it, the point is optimal_inaccurate: every
// tolerance met where double precision can. A run that ended
// optimal_inaccurate (met beyond the rows' rounding allowances) stands only
// on this proof on the returned vectors; without it, it is the breakdown it
// is.
bool roundingOnly(const QpData& data, Result& r, const Settings& settings, const RunControl& control) {
    if (r.status != Status::numerical_error && r.status != Status::optimal_inaccurate) return false;
    const bool claimed = r.status == Status::optimal_inaccurate;
    r.status = Status::numerical_error;
    if (!(r.dualResidual <= settings.tolerance)) return false;
    const RoundingFloor f = primalRoundingFloor(data, r.x, rowMultipliers(data, r.y, r.z), settings.tolerance);
    if (!f.explainsResidual) {
        if (claimed) control.log(1, "the primal residual %.3e is not only rounding", r.primalResidual);
        return false;
    }
    control.log(1,
                "the primal residual %.3e is rounding: %s sums %lld terms of total size %.3e, one rounding "
                "unit of which (%.3e) is above the tolerance %.1e",
                f.violation, rowName(data, f.row).c_str(), static_cast<long long>(f.terms), f.termSize, f.unit(),
                settings.tolerance);
    const double gapScale = std::max(1.0, std::fabs(r.objective));
    const bool gapMet = r.gap - f.gapShare <= settings.gapTolerance * gapScale;
    control.log(1, "the gap %.3e less those rows' share %.3e is %s the tolerance%s", r.gap, f.gapShare,
                gapMet ? "within" : "above", gapMet ? ": optimal as far as double precision allows" : "");
    if (gapMet) r.status = Status::optimal_inaccurate;
    return true;
}

// Said before the iterations, so that a run that ends by a limit says it too.
void warnOfExactSums(const QpData& data, const Settings& settings, const RunControl& control) {
    const ExactSumRows rows = equalitiesBeyondTolerance(data, settings.tolerance);
    if (rows.count == 0) return;
    control.log(1,
                "equality rows whose side's rounding unit is above the tolerance %.1e: %lld (the largest, %s: "
                "%.6e, one unit %.3e); a sum in double precision meets them only exactly",
                settings.tolerance, static_cast<long long>(rows.count), rowName(data, rows.row).c_str(), rows.side,
                rows.unit());
}

// One solve's problem, its normal form and what steers it; a side problem
// (the elastic problem, a nearest certificate) may not try the elastic
// problem itself. resolve: what a Solver carries between its solves, or null.
struct SolveContext {
    const Problem& problem;
    const QpData& data;
    const Settings& settings;
    const RunControl& control;
    bool mayTryElastic;
    ResolveState* resolve;
};

// The stages of a solve after its first run.
enum class Stage { firstRun, elasticProblem, repeatRun };
enum class Next {
    report,                  // the result stands
    elasticProblem,          // a breakdown far from feasible: is any point feasible at all?
    repeatRun,               // a breakdown: again with full-rank factorisations, centred closer
    repeatRunCostAtItsSize,  // the same with the cost at its own size, which the scaling had scaled down
};

// What follows a stage that gave r: every fallback is an outcome of this
// check (whose rounding test may find r optimal_inaccurate). A breakdown is repeated unless the settings say no, the solve must
// stop, or its primal residual is only rounding that no run can improve on;
// one far from feasible first asks the elastic problem. The dual residual
// is judged on the original problem: a cost scaled down by c asks the scaled
// iterations for c times that accuracy, against a regularisation and
// refinement fixed in scaled units, so the repeat keeps the cost at its size.
Next nextStage(Stage done, Result& r, double runPrimalResidual, const Scaling& scaling,
               const SolveContext& c) {
    // A run that claims optimal_inaccurate stands only on the rounding proof
    // on its vectors; without it, it is a breakdown.
    const bool claimed = r.status == Status::optimal_inaccurate;
    if (claimed && roundingOnly(c.data, r, c.settings, c.control)) return Next::report;
    if (done == Stage::repeatRun || r.status != Status::numerical_error) return Next::report;
    if (done == Stage::firstRun) {
        if (!c.settings.repeatOnBreakdown || c.control.mustStop() ||
            (!claimed && roundingOnly(c.data, r, c.settings, c.control)))
            return Next::report;
        if (c.mayTryElastic && farFromFeasible(c.data, runPrimalResidual)) return Next::elasticProblem;
    }
    return scaling.scalesCostDown() ? Next::repeatRunCostAtItsSize : Next::repeatRun;
}

// A solve inside this one, within what is left of its time limit.
Result innerSolve(const Problem& inner, const Settings& settings, const RunControl& control) {
    Settings s = settings;
    if (settings.timeLimit > 0.0) s.timeLimit = std::max(settings.timeLimit - control.elapsed(), 1e-3);
    // Side problems keep one step length: klein1's elastic LP stalls with
    // separate ones (its certificate then fails).
    s.separateStepLengths = false;
    return solveProblem(inner, s, false, nullptr);
}

// The elastic problem's multipliers, or the nearest certificate to them,
// when they prove the problem infeasible with a margin (an optimum of the
// elastic problem at the tolerance's level is a feasible problem's rounding,
// not a proof): then r becomes primal_infeasible with that certificate.
bool elasticCertificate(const SolveContext& c, Result& r) {
    const Result elastic = innerSolve(elasticProblem(c.problem), c.settings, c.control);
    r.iterations += elastic.iterations;
    // Its multipliers need not be optimal to prove infeasibility: the best
    // iterate's, with the bound terms that cancel A'y, are checked.
    if (elastic.y.empty()) return false;
    std::vector<double> y = elastic.y, z = farkasBoundMultipliers(c.problem, y);
    FarkasMeasures f = measureFarkas(c.data, y, z);
    const double tol = c.settings.infeasibilityTolerance;
    auto margin = [&] { return f.size > 0.0 && f.support <= -std::sqrt(tol) * f.size; };
    auto provesWithMargin = [&] { return f.proves(tol) && margin(); };
    if (!provesWithMargin() && margin() && !c.control.mustStop()) {
        // A clear margin whose A'y + z is not met: the nearest certificate.
        c.control.log(1, "the elastic problem's multipliers miss A'y + z = 0 by %.3e: the nearest certificate",
                      f.residual / f.size);
        const Result nearest = innerSolve(certificateProjection(c.problem, y), c.settings, c.control);
        r.iterations += nearest.iterations;
        if (!nearest.x.empty()) {
            y = nearest.x;
            z = farkasBoundMultipliers(c.problem, y);
            f = measureFarkas(c.data, y, z);
        }
    }
    if (!provesWithMargin()) {
        c.control.log(1,
                      "the elastic problem's multipliers prove nothing (violation %.3e, A'y + z %.3e, support %.3e)",
                      elastic.objective, f.residual / f.size, f.support / f.size);
        return false;
    }
    c.control.log(1, "the elastic problem proves infeasibility (least violation %.3e)", elastic.objective);
    r.status = Status::primal_infeasible;
    for (double& v : y) v /= f.size;
    for (double& v : z) v /= f.size;
    r.certificateY = std::move(y);
    r.certificateZ = std::move(z);
    return true;
}

// No feasible point, or none of least objective: the objective and the gap
// of the returned iterate mean nothing, and are unknown.
Result withMeaningfulMeasures(Result r) {
    if (r.status == Status::primal_infeasible || r.status == Status::dual_infeasible) r.objective = r.gap = NAN;
    return r;
}

// The first run and, after a breakdown, the fallbacks nextStage names.
Result solveStages(const SolveContext& c) {
    const QpData& data = c.data;
    const Settings& settings = c.settings;
    const RunControl& control = c.control;
    ResolveState* resolve = c.resolve;
    const Scaling scaling = equilibrate(data, settings.ruizIterations, settings.minScaleFactor, settings.maxScaleFactor);
    std::optional<InteriorPoint> ipm(std::in_place, data, scaling, settings, control,
                                     resolve ? resolve->factorization : nullptr);
    const bool warm = resolve && !resolve->start.x.empty() && settings.warmStartShift > 0.0;
    if (resolve) resolve->factorization = ipm->factorization();
    RunOutcome first = ipm->run(firstRun(settings), warm ? &resolve->start : nullptr, settings.warmStartShift);
    if (resolve) resolve->start = first.status == Status::optimal ? first.iterate : Iterate{};
    Result r = report(*ipm, first, settings.tolerance, control.elapsed());
    confirmCertificate(data, settings, control, r);
    // A certificate that does not hold is a breakdown like any other.
    Next next = nextStage(Stage::firstRun, r, first.measures.primalResidual, scaling, c);
    if (next == Next::report) return r;
    const Result firstResult = r;
    if (next == Next::elasticProblem) {
        control.log(1, "far from feasible: the elastic feasibility problem");
        if (!elasticCertificate(c, r))
            if (const auto stop = control.stopRequest()) r.status = *stop;
        r.seconds = control.elapsed();
        next = nextStage(Stage::elasticProblem, r, first.measures.primalResidual, scaling, c);
        if (next == Next::report) return r;
    }
    // The first run's point is in firstResult, so its factors go first when
    // the repeat run has a model of its own.
    const bool costAtItsSize = next == Next::repeatRunCostAtItsSize;
    if (costAtItsSize) {
        ipm.reset();
        ipm.emplace(data, scaling.costAtItsSize(), settings, control, resolve ? resolve->factorization : nullptr);
        if (resolve) resolve->factorization = ipm->factorization();
    }
    control.log(1, "again with full-rank factorisations, centred closer%s", costAtItsSize ? ", the cost at its size" : "");
    RunOutcome second = ipm->run(repeatRun(settings));
    chargeRefusedOptimum(first, firstResult.status, firstResult.dualResidual);
    const Termination& termination = ipm->termination();
    RunOutcome& kept = keptRun(first, second, [&](const Measures& m) { return termination.distance(m); });
    kept.iterations = first.iterations + second.iterations;
    if (&kept == &first) {
        r = firstResult;
        r.status = kept.status;
        r.iterations = kept.iterations;
        r.seconds = control.elapsed();
        return r;
    }
    r = report(*ipm, kept, settings.tolerance, control.elapsed());
    confirmCertificate(data, settings, control, r);
    roundingOnly(data, r, settings, control);
    return r;
}

// A solve that ends without a point (stopped before its first iterate, or
// broken by a library or factorisation error): no measures, nothing to check.
Result withoutAPoint(Status status, const RunControl& control) {
    Result r;
    r.status = status;
    r.seconds = control.elapsed();
    return r;
}

}  // namespace

const char* statusName(Status status) {
    switch (status) {
        case Status::optimal: return "optimal";
        case Status::optimal_inaccurate: return "optimal_inaccurate";
        case Status::primal_infeasible: return "primal_infeasible";
        case Status::dual_infeasible: return "dual_infeasible";
        case Status::max_iterations: return "max_iterations";
        case Status::time_limit: return "time_limit";
        case Status::interrupted: return "interrupted";
        case Status::numerical_error: return "numerical_error";
    }
    return "numerical_error";
}

Result solveProblem(const Problem& problem, const Settings& settings, bool mayTryElastic, ResolveState* resolve) {
    const QpData data = normalise(problem);
    const RunControl control(settings);
    // Arrays the library leaves to the host's clean-up are released when the
    // call returns.
    dorvhost::HostScope call;
    // The factor object asks the limits before each analysis and
    // factorisation, so that one of them is the most the limit is overshot by.
    const dorvhost::FactorStop stop([&] { return control.mustStop(); });
    if (mayTryElastic) warnOfExactSums(data, settings, control);   // not again for the side problems
    try {
        return withMeaningfulMeasures(solveStages({problem, data, settings, control, mayTryElastic, resolve}));
    } catch (const dorvhost::HostError& e) {
        control.log(1, "library error %s: %s", e.identifier().c_str(), e.text().c_str());
    } catch (const IUserException& e) {
        // An analysis the stop request ended (the choice of the KKT form
        // analyses before the first iterate) ends the solve as the request says.
        if (const auto stopped = control.stopRequest()) return withoutAPoint(*stopped, control);
        control.log(1, "factorisation error %s: %s", e.identifier().c_str(), e.message().c_str());
    }
    return withoutAPoint(Status::numerical_error, control);
}

Result solve(const Problem& problem, const Settings& settings) {
    validate(settings);
    if (!settings.presolve) return solveProblem(problem, settings, true, nullptr);
    return solveWithPresolve(problem, settings,
                             [](const Problem& p, const Settings& s) { return solveProblem(p, s, true, nullptr); });
}

}  // namespace dorvqp
