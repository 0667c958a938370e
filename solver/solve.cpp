// The entry point: one solve is one host call, a first run and, when that
// breaks down, a repeat that differs in what it does; the outcome is reported
// on the user's problem.
#include "dorvqp/solve.h"

#include "dorvhost/host.h"
#include "hxexception.h"
#include "interior_point.h"
#include "qp_data.h"
#include "run_control.h"
#include "unscaled_residuals.h"

namespace dorvqp {
namespace {

// Factorisations with null pivots serve degenerate problems best, and a
// target of a tenth of the residual lets complementarity fall fast. The
// repeat keeps an inconsistent system's multipliers growing into an
// infeasibility certificate (full rank) and keeps the iterates centred on
// problems where a fast fall jams them against the boundary far from the
// optimum (a target of ten times the residual: on the smoothing problems of
// the test set, once and three times still jam some).
Variant firstRun(const Settings& s) { return {true, s.residualShare}; }
Variant repeatRun(const Settings& s) { return {false, s.repeatResidualShare}; }

Result report(const QpData& data, const InteriorPoint& ipm, const RunOutcome& run, double seconds) {
    Result r;
    r.status = run.status;
    r.iterations = run.iterations;
    r.seconds = seconds;
    r.objective = data.negated ? -run.measures.primalObjective : run.measures.primalObjective;
    r.primalResidual = run.measures.primalResidual;
    r.dualResidual = run.measures.dualResidual;
    r.gap = run.measures.gap;
    if (run.iterate.x.empty()) return r;
    r.x = originalVariables(ipm.scaling(), run.iterate);
    splitRowMultipliers(data, originalMultipliers(ipm.model(), ipm.scaling(), run.iterate), r.y, r.z);
    if (run.status == Status::primal_infeasible) {
        r.certificateY = r.y;
        r.certificateZ = r.z;
    }
    if (run.status == Status::dual_infeasible) {
        Iterate ray;
        ray.x = run.direction;
        r.direction = originalVariables(ipm.scaling(), ray);
    }
    return r;
}

}  // namespace

const char* statusName(Status status) {
    switch (status) {
        case Status::optimal: return "optimal";
        case Status::primal_infeasible: return "primal_infeasible";
        case Status::dual_infeasible: return "dual_infeasible";
        case Status::max_iterations: return "max_iterations";
        case Status::time_limit: return "time_limit";
        case Status::interrupted: return "interrupted";
        case Status::numerical_error: return "numerical_error";
    }
    return "numerical_error";
}

Result solve(const Problem& problem, const Settings& settings) {
    const QpData data = normalise(problem);
    const RunControl control(settings);
    // Arrays the library leaves to the host's clean-up are released when the
    // call returns.
    dorvhost::HostScope call;
    try {
        InteriorPoint ipm(data, settings, control);
        RunOutcome first = ipm.run(firstRun(settings));
        if (first.status != Status::numerical_error || !settings.repeatOnBreakdown || control.mustStop())
            return report(data, ipm, first, control.elapsed());
        control.log(1, "again with full-rank factorisations, centred closer");
        RunOutcome second = ipm.run(repeatRun(settings));
        RunOutcome& kept = second.status == Status::numerical_error ? first : second;
        kept.iterations = first.iterations + second.iterations;
        return report(data, ipm, kept, control.elapsed());
    } catch (const dorvhost::HostError& e) {
        control.log(1, "library error %s: %s", e.identifier().c_str(), e.text().c_str());
    } catch (const IUserException& e) {
        control.log(1, "factorisation error %s: %s", e.identifier().c_str(), e.message().c_str());
    }
    Result failed;
    failed.seconds = control.elapsed();
    return failed;
}

}  // namespace dorvqp
