// dorvqp PROBLEM [options]              solves one problem ("-": standard input)
// dorvqp --suite ROOT [options]         solves every problem directory under ROOT
// dorvqp --plot OUT.png LABEL=CSV...    draws a performance profile from suite CSVs
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dorvhost/parallel_session.h"
#include "dorvhost/host.h"
#include "dorvqp/dorvqp.h"
#include "options.h"
#include "profile.h"
#include "report.h"
#include "suite.h"

extern "C" void openblas_set_num_threads(int threads);

namespace {

volatile std::sig_atomic_t interruptRequested = 0;

// The first Ctrl-C asks the solve to stop after the step it is in (it then
// reports the best iterate); a second one ends the program at once.
extern "C" void onInterrupt(int) {
    interruptRequested = 1;
    std::signal(SIGINT, SIG_DFL);
}

// The KKT fronts are small, so BLAS threads only spin and yield: use one
// unless the environment asks otherwise; the same for OpenMP's.
void useOneLibraryThread() {
    if (!std::getenv("OPENBLAS_NUM_THREADS")) openblas_set_num_threads(1);
    dorvhost::useOneOpenMpThread();
}

// A solution file that cannot be written is found out before the solve, not
// after it: opened for appending (nothing it holds is lost), and removed
// again when this made it.
bool solutionFileWritable(const std::string& path) {
    std::error_code ec;
    const bool existed = std::filesystem::exists(path, ec);
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) {
        std::fprintf(stderr, "dorvqp: %s: cannot write the solution file (%s)\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::fclose(file);
    if (!existed) std::filesystem::remove(path, ec);
    return true;
}

// 0 optimal, 3 optimal_inaccurate (as good as double precision allows,
// not within the tolerance everywhere), 1 any other status.
int exitCode(dorvqp::Status status) {
    if (status == dorvqp::Status::optimal) return 0;
    return status == dorvqp::Status::optimal_inaccurate ? 3 : 1;
}

int solveOne(const dorvqpcli::Options& options) {
    if (!options.solutionFile.empty() && !solutionFileWritable(options.solutionFile)) return 2;
    try {
        dorvqp::ReadOptions reading = options.reading;
        reading.warning = [](const std::string& text) { std::fprintf(stderr, "dorvqp: warning: %s\n", text.c_str()); };
        const dorvqp::Problem problem = dorvqp::readProblem(options.problem, reading);
        dorvqp::Settings settings = options.settings;
        settings.log = [](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        };
        if (settings.verbosity > 0)
            std::printf("dorvqp: %s, %lld variables, %lld constraint rows\n", problem.name.c_str(),
                        static_cast<long long>(problem.n), static_cast<long long>(problem.m));
        const dorvqp::Result result = dorvqp::solve(problem, settings);
        std::printf("%s\n", dorvqpcli::finalLine(result).c_str());
        std::fflush(stdout);
        if (!options.solutionFile.empty()) dorvqp::writeSolution(options.solutionFile, problem, result);
        return exitCode(result.status);
    } catch (const dorvqp::BadInput& e) {
        std::fprintf(stderr, "dorvqp: %s\n", e.what());
        return 2;
    }
}

}  // namespace

int main(int argc, char** argv) {
    dorvhost::ParallelSession session(argc, argv);
    useOneLibraryThread();
    dorvqpcli::Options options;
    if (!dorvqpcli::parseOptions(argc, argv, options)) return 2;
    if (options.mode == dorvqpcli::Mode::help) {
        dorvqpcli::printUsage(stdout);
        return 0;
    }
    if (options.mode == dorvqpcli::Mode::version) {
        std::printf("dorvqp %s\n", DORVQP_VERSION_STRING);
        return 0;
    }
    if (options.mode == dorvqpcli::Mode::plot)
        return dorvqpcli::writeProfile(options.curves, options.profileFile) ? 0 : 1;
    try {
        dorvqp::validate(options.settings);
    } catch (const dorvqp::BadInput& e) {
        std::fprintf(stderr, "dorvqp: %s\n", e.what());
        return 2;
    }
    std::signal(SIGINT, onInterrupt);
    options.settings.interrupt = [] { return interruptRequested != 0; };
    return options.mode == dorvqpcli::Mode::suite ? dorvqpcli::runSuite(options) : solveOne(options);
}
