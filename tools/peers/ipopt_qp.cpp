// ipopt_qp PROBLEM [--time-limit S] [--solution FILE]
//
// Solves a problem with Ipopt (MUMPS, exact Hessian, bounds not relaxed,
// tolerance 1e-9) and prints the line dorvqp prints,
//     status=... obj=... iters=... time_s=... pres=... dres=... gap=nan
// with the residuals measured on the original problem by dorvqp's own check.
// --solution writes x, y, z in dorvqp's solution file, in its sign
// convention, so that a harness can check every solver's answer alike.
// Exit 0 when optimal, 1 otherwise, 2 for bad input or usage.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <IpIpoptApplication.hpp>
#include <IpSolveStatistics.hpp>

#include "dorvqp/dorvqp.h"
#include "qp_tnlp.h"

namespace {

struct Arguments {
    std::string problem, solution;
    double timeLimit = 1e6;
};

bool parse(int argc, char** argv, Arguments& a) {
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if ((arg == "--time-limit" || arg == "--solution") && k + 1 < argc) {
            const std::string value = argv[++k];
            if (arg == "--solution") {
                a.solution = value;
                continue;
            }
            char* end = nullptr;
            a.timeLimit = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || !(a.timeLimit > 0.0)) return false;
        } else if (!arg.empty() && arg[0] != '-' && a.problem.empty()) {
            a.problem = arg;
        } else {
            return false;
        }
    }
    return !a.problem.empty();
}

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

int main(int argc, char** argv) {
    Arguments args;
    if (!parse(argc, argv, args)) {
        std::fprintf(stderr, "usage: ipopt_qp PROBLEM [--time-limit S] [--solution FILE]\n");
        return 2;
    }
    try {
        const dorvqp::Problem problem = dorvqp::readProblem(args.problem);
        const auto start = std::chrono::steady_clock::now();
        Ipopt::SmartPtr<peers::QpTnlp> qp = new peers::QpTnlp(problem);
        Ipopt::SmartPtr<Ipopt::IpoptApplication> app = IpoptApplicationFactory();
        setOptions(*app->Options(), args.timeLimit);
        if (app->Initialize() != Ipopt::Solve_Succeeded) {
            std::fprintf(stderr, "ipopt_qp: Ipopt did not initialise\n");
            return 2;
        }
        app->OptimizeTNLP(Ipopt::SmartPtr<Ipopt::TNLP>(qp));
        dorvqp::Result r = qp->result();
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        r.status = statusOf(qp->ipoptStatus());
        if (Ipopt::SmartPtr<Ipopt::SolveStatistics> stats = app->Statistics(); Ipopt::IsValid(stats))
            r.iterations = stats->IterationCount();
        // Ipopt measures no duality gap of its own.
        r.gap = NAN;
        r.objective = r.primalResidual = r.dualResidual = NAN;
        if (!r.x.empty()) {
            const dorvqp::SolutionMeasures m = dorvqp::measureSolution(problem, r.x, r.y, r.z);
            r.objective = m.objective;
            r.primalResidual = m.primalResidual;
            r.dualResidual = m.dualResidual;
        }
        std::printf("status=%s obj=%.10g iters=%d time_s=%.10g pres=%.10g dres=%.10g gap=nan\n",
                    dorvqp::statusName(r.status), r.objective, r.iterations, r.seconds, r.primalResidual,
                    r.dualResidual);
        std::fflush(stdout);
        if (!args.solution.empty() && !r.x.empty()) dorvqp::writeSolution(args.solution, problem, r);
        return r.status == dorvqp::Status::optimal ? 0 : 1;
    } catch (const dorvqp::BadInput& e) {
        std::fprintf(stderr, "ipopt_qp: %s\n", e.what());
        return 2;
    }
}
