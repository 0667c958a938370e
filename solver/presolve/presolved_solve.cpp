#include "presolved_solve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "dorvqp/check.h"
#include "original_measures.h"
#include "presolve.h"
#include "run_control.h"

namespace dorvqp {
namespace {

// What is left of the time limit for a solve that starts now: when nothing
// is, the solve stops before its first iterate (0 would be no limit).
Settings remaining(const Settings& settings, const RunControl& control) {
    Settings s = settings;
    if (settings.timeLimit > 0.0) s.timeLimit = std::max(settings.timeLimit - control.elapsed(), 1e-300);
    return s;
}

double largest(const std::vector<double>& v) {
    double m = 0.0;
    for (double e : v) m = std::max(m, std::fabs(e));
    return m;
}

void normalise(std::vector<double>& v, double size) {
    if (size > 0.0)
        for (double& e : v) e /= size;
}

// "its solution misses ... (pres, dres, sign, gap)" for a log line.
std::string missed(const OriginalMeasures& m) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "its solution misses the tolerances on the original problem (pres %.3e dres %.3e sign %.3e gap %.3e)",
                  m.primalResidual, m.dualResidual, m.signViolation, m.gap);
    return text;
}

// The objective, residuals and gap of the result's point, on the user's
// problem (unknown without a point; the objective and the gap mean nothing
// for an infeasibility status).
OriginalMeasures measure(const Problem& problem, const Settings& settings, Result& r) {
    if (r.x.empty() && problem.n > 0) return {};  // no point (a problem without variables has one)
    const OriginalMeasures m = measureOnOriginal(problem, settings, r.x, r.y, r.z);
    r.objective = m.objective;
    r.primalResidual = m.primalResidual;
    r.dualResidual = m.dualResidual;
    r.gap = m.gap;
    if (r.status == Status::primal_infeasible || r.status == Status::dual_infeasible) r.objective = r.gap = NAN;
    return m;
}

// A certificate (y, z) or a direction (x) of the user's problem, brought to
// a largest entry of 1, into r; whether it proves its status there.
bool takeCertificate(const Problem& problem, const Settings& settings, PostsolvePoint c, Result& r) {
    const double size = std::max(largest(c.y), largest(c.z));
    normalise(c.y, size), normalise(c.z, size);
    r.certificateY = std::move(c.y), r.certificateZ = std::move(c.z);
    return checkPrimalInfeasibility(problem, r.certificateY, r.certificateZ).proves(settings.infeasibilityTolerance);
}

bool takeDirection(const Problem& problem, const Settings& settings, PostsolvePoint d, Result& r) {
    normalise(d.x, largest(d.x));
    r.direction = std::move(d.x);
    return checkDualInfeasibility(problem, r.direction).proves(settings.infeasibilityTolerance);
}

// The reduced problem's result in the user's terms: its point, certificate
// or direction mapped back. Why it does not stand on the user's problem, or
// nothing when it does.
std::string mapBack(const Problem& problem, const Presolved& pre, const Settings& settings, const Result& inner,
                    Result& r) {
    r.status = inner.status;
    r.iterations = inner.iterations;
    if (!inner.x.empty() || pre.reduced.n == 0) {
        PostsolvePoint p = pre.stack.expand(Vectors::solution, pre.rowOrigin, pre.colOrigin, inner.x, inner.y, inner.z);
        r.x = std::move(p.x), r.y = std::move(p.y), r.z = std::move(p.z);
    }
    const OriginalMeasures m = measure(problem, settings, r);
    switch (inner.status) {
        // The verdict is the user's problem's: optimal there, or optimal but
        // for rows its double sums cannot resolve.
        case Status::optimal:
        case Status::optimal_inaccurate:
            r.status = m.verdict(settings);
            return r.status != Status::numerical_error ? "" : missed(m);
        case Status::primal_infeasible:
            return takeCertificate(problem, settings,
                                   pre.stack.expand(Vectors::certificate, pre.rowOrigin, pre.colOrigin, {},
                                                    inner.certificateY, inner.certificateZ),
                                   r)
                       ? ""
                       : "the reduced problem's certificate does not hold on the original problem";
        case Status::dual_infeasible:
            return takeDirection(
                       problem, settings,
                       pre.stack.expand(Vectors::direction, pre.rowOrigin, pre.colOrigin, inner.direction, {}, {}), r)
                       ? ""
                       : "the reduced problem's direction does not hold on the original problem";
        // A breakdown on the reduced problem is no verdict on the user's
        // (klein2's elastic problem proves nothing once a row is a bound).
        case Status::numerical_error:
            return "the reduced problem's solve broke down";
        default:
            return "";
    }
}

// A proof found by the presolve itself, if it holds on the user's problem.
bool presolveProof(const Problem& problem, const Presolved& pre, const Settings& settings, Result& r) {
    const bool direction = pre.proof->kind == Vectors::direction;
    r.status = direction ? Status::dual_infeasible : Status::primal_infeasible;
    return direction ? takeDirection(problem, settings, *pre.proof, r)
                     : takeCertificate(problem, settings, *pre.proof, r);
}

// The better of two answers: the second's where it is a verdict (optimal,
// optimal_inaccurate, an infeasibility proved), else the point nearer to
// optimal under the second's status.
Result better(const Problem& problem, const Settings& settings, Result first, Result second) {
    const int iterations = first.iterations + second.iterations;
    const bool verdict = second.status == Status::optimal || second.status == Status::optimal_inaccurate ||
                         second.status == Status::primal_infeasible || second.status == Status::dual_infeasible;
    Result* kept = &second;
    if (!verdict && !first.x.empty() &&
        (second.x.empty() || measureOnOriginal(problem, settings, first.x, first.y, first.z).distance(settings) <
                                 measureOnOriginal(problem, settings, second.x, second.y, second.z).distance(settings))) {
        first.status = second.status;
        kept = &first;
    }
    kept->iterations = iterations;
    kept->seconds = std::max(first.seconds, second.seconds);
    return std::move(*kept);
}

}  // namespace

Result solveWithPresolve(const Problem& problem, const Settings& settings, const ProblemSolver& solveProblem) {
    const RunControl control(settings);
    const Presolved pre = presolve(problem, control);
    control.log(1,
                "presolve: %lld rows, %lld columns, %lld nonzeros -> %lld rows, %lld columns, %lld nonzeros (%s) "
                "in %.3f s, %d rounds",
                static_cast<long long>(problem.m), static_cast<long long>(problem.n),
                static_cast<long long>(pre.nonzerosBefore), static_cast<long long>(pre.reduced.m),
                static_cast<long long>(pre.reduced.n), static_cast<long long>(pre.reduced.A.nonzeros()),
                pre.summary().c_str(), pre.seconds, pre.rounds);
    // The user's problem as it is, said why when it follows a presolve.
    auto withoutPresolve = [&](const std::string& why) {
        if (!why.empty()) control.log(1, "presolve: %s; solving again without presolve", why.c_str());
        Result r = solveProblem(problem, remaining(settings, control));
        r.seconds = control.elapsed();
        return r;
    };
    Result r;
    if (pre.proof) {
        if (!presolveProof(problem, pre, settings, r))
            return withoutPresolve("its proof does not hold on the original problem");
        control.log(1, "presolve: the problem is %s", statusName(r.status));
        r.seconds = control.elapsed();
        return r;
    }
    // A limit reached in the presolve ends the solve here, before the set-up
    // of either problem (normal form, scaling, analyses: seconds on large
    // ones, none of which asks the limit).
    if (control.mustStop()) {
        r.status = *control.stopRequest();
        r.seconds = control.elapsed();
        return r;
    }
    if (pre.counts.total() == 0) return withoutPresolve("");  // the reduced problem is the user's
    // With nothing left to solve the postsolve gives the whole point.
    Result inner;
    inner.status = Status::optimal;
    if (pre.reduced.n > 0) inner = solveProblem(pre.reduced, remaining(settings, control));
    const std::string fault = mapBack(problem, pre, settings, inner, r);
    r.seconds = control.elapsed();
    if (fault.empty() || control.mustStop()) return r;
    return better(problem, settings, std::move(r), withoutPresolve(fault));
}

}  // namespace dorvqp
