// Reads a problem directory (P.mtx, A.mtx, q.mtx, l.mtx, u.mtx, r.txt),
// solves it with the iteration log on standard output and a time limit, and
// writes x, y and z to a solution file.
//
// usage: solve_problem_directory DIR [SOLUTION_FILE]
#include <cstdio>
#include <string>

#include "dorvqp/dorvqp.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s DIR [SOLUTION_FILE]\n", argv[0]);
        return 2;
    }
    try {
        const dorvqp::Problem problem = dorvqp::readProblem(argv[1]);
        std::printf("%s: %lld variables, %lld rows, %lld nonzeros in A\n", problem.name.c_str(),
                    static_cast<long long>(problem.n), static_cast<long long>(problem.m),
                    static_cast<long long>(problem.A.nonzeros()));

        dorvqp::Settings settings;
        settings.timeLimit = 60.0;
        settings.log = [](const std::string& line) { std::printf("  %s\n", line.c_str()); };
        const dorvqp::Result result = dorvqp::solve(problem, settings);

        std::printf("status %s, objective %.10g, primal residual %.1e, dual residual %.1e, %.3f s\n",
                    dorvqp::statusName(result.status), result.objective, result.primalResidual,
                    result.dualResidual, result.seconds);
        if (argc == 3) {
            dorvqp::writeSolution(argv[2], problem, result);
            // The file reads back as it was written.
            const dorvqp::Result again = dorvqp::readSolution(argv[2]);
            std::printf("wrote %s: %zu values of x, %zu of y, %zu of z\n", argv[2], again.x.size(), again.y.size(),
                        again.z.size());
        }
        return result.status == dorvqp::Status::optimal ? 0 : 1;
    } catch (const dorvqp::BadInput& e) {  // a missing or malformed file, a file that cannot be written
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
