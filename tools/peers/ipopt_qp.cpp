// ipopt_qp PROBLEM [--time-limit S] [--solution FILE]
//
// Solves a problem with Ipopt (see ipopt_solve.h) and prints the line dorvqp
// prints,
//     status=... obj=... iters=... time_s=... pres=... dres=... gap=nan
// with the residuals measured on the original problem by dorvqp's own check.
// --solution writes x, y, z in dorvqp's solution file, in its sign
// convention, so that a harness can check every solver's answer alike.
// Exit 0 when optimal, 1 otherwise, 2 for bad input or usage.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "dorvqp/io.h"
#include "ipopt_solve.h"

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

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!parse(argc, argv, args)) {
        std::fprintf(stderr, "usage: ipopt_qp PROBLEM [--time-limit S] [--solution FILE]\n");
        return 2;
    }
    try {
        const dorvqp::Problem problem = dorvqp::readProblem(args.problem);
        const dorvqp::Result r = peers::solveWithIpopt(problem, args.timeLimit);
        std::printf("status=%s obj=%.10g iters=%d time_s=%.10g pres=%.10g dres=%.10g gap=nan\n",
                    dorvqp::statusName(r.status), r.objective, r.iterations, r.seconds, r.primalResidual,
                    r.dualResidual);
        std::fflush(stdout);
        if (!args.solution.empty() && !r.x.empty()) dorvqp::writeSolution(args.solution, problem, r);
        return r.status == dorvqp::Status::optimal ? 0 : 1;
    } catch (const std::runtime_error& e) {  // dorvqp::BadInput, or Ipopt not starting
        std::fprintf(stderr, "ipopt_qp: %s\n", e.what());
        return 2;
    }
}
