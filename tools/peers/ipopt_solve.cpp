#include "ipopt_solve.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

#include <IpIpoptApplication.hpp>
#include <IpSolveStatistics.hpp>

#include "dorvqp/check.h"
#include "qp_tnlp.h"

namespace peers {
namespace {

dorvqp::Status statusOf(Ipopt::SolverReturn s) {
    switch (s) {
        case Ipopt::SUCCESS: return dorvqp::Status::optimal;
        case Ipopt::MAXITER_EXCEEDED: return dorvqp::Status::max_iterations;
        case Ipopt::CPUTIME_EXCEEDED: return dorvqp::Status::time_limit;
        case Ipopt::LOCAL_INFEASIBILITY: return dorvqp::Status::primal_infeasible;
        case Ipopt::DIVERGING_ITERATES: return dorvqp::Status::dual_infeasible;
        default: return dorvqp::Status::numerical_error;
    }
}

void setOptions(Ipopt::OptionsList& o, double timeLimit) {
    o.SetStringValue("linear_solver", "mumps");
    o.SetNumericValue("tol", 1e-9);
    // Bounds exactly as given: the answer is checked against them.
    o.SetNumericValue("bound_relax_factor", 0.0);
    o.SetStringValue("hessian_constant", "yes");
    o.SetStringValue("jac_c_constant", "yes");
    o.SetStringValue("jac_d_constant", "yes");
    o.SetNumericValue("max_cpu_time", timeLimit);
    o.SetIntegerValue("print_level", 0);
    o.SetStringValue("sb", "yes");
}

}  // namespace

dorvqp::Result solveWithIpopt(const dorvqp::Problem& problem, double timeLimit) {
    const auto start = std::chrono::steady_clock::now();
    Ipopt::SmartPtr<QpTnlp> qp = new QpTnlp(problem);
    Ipopt::SmartPtr<Ipopt::IpoptApplication> app = IpoptApplicationFactory();
    setOptions(*app->Options(), timeLimit);
    if (app->Initialize() != Ipopt::Solve_Succeeded) throw std::runtime_error("Ipopt did not initialise");
    app->OptimizeTNLP(Ipopt::SmartPtr<Ipopt::TNLP>(qp));
    dorvqp::Result r = qp->result();
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.status = statusOf(qp->ipoptStatus());
    if (Ipopt::SmartPtr<Ipopt::SolveStatistics> stats = app->Statistics(); Ipopt::IsValid(stats))
        r.iterations = stats->IterationCount();
    r.gap = r.objective = r.primalResidual = r.dualResidual = NAN;
    if (!r.x.empty()) {
        const dorvqp::SolutionMeasures m = dorvqp::measureSolution(problem, r.x, r.y, r.z);
        r.objective = m.objective;
        r.primalResidual = m.primalResidual;
        r.dualResidual = m.dualResidual;
    }
    return r;
}

}  // namespace peers
