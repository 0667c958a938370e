// dorvqp DIR [options]            solves one problem directory
// dorvqp --suite ROOT [options]   solves every problem directory under ROOT
// dorvqp --plot OUT.png LABEL=CSV...  draws a performance profile from suite CSVs
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "profile.h"
#include "report.h"
#include "suite.h"

extern "C" void openblas_set_num_threads(int threads);

namespace {

// The KKT fronts are small, so BLAS threads only spin and yield: use one
// unless the environment asks otherwise.
void useOneBlasThread() {
    if (!std::getenv("OPENBLAS_NUM_THREADS")) openblas_set_num_threads(1);
}

void usage() {
    std::fprintf(stderr,
                 "usage: dorvqp PROBLEM_DIR [--time-limit S] [--max-iter N]\n"
                 "       dorvqp --suite ROOT [--objectives FILE] [--csv OUT] [--profile OUT.png]\n"
                 "                           [--time-limit S] [--max-iter N]\n"
                 "       dorvqp --plot OUT.png LABEL=CSV [LABEL=CSV ...]\n");
}

bool parseNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= 0.0;
}

}  // namespace

int plot(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> curves;
    for (int k = 3; k < argc; ++k) {
        const std::string arg = argv[k];
        const auto eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) {
            usage();
            return 2;
        }
        curves.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
    }
    if (curves.empty()) {
        usage();
        return 2;
    }
    return dorvqp::writeProfile(curves, argv[2]) ? 0 : 1;
}

int main(int argc, char** argv) {
    useOneBlasThread();
    if (argc >= 3 && std::string(argv[1]) == "--plot") return plot(argc, argv);
    dorvqp::SuiteOptions suite;
    std::string problemDir;
    bool suiteMode = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        const bool hasValue = k + 1 < argc;
        double value = 0.0;
        if (arg == "--suite" && hasValue) {
            suiteMode = true;
            suite.root = argv[++k];
        } else if (arg == "--objectives" && hasValue) {
            suite.objectivesFile = argv[++k];
        } else if (arg == "--csv" && hasValue) {
            suite.csvFile = argv[++k];
        } else if (arg == "--profile" && hasValue) {
            suite.profileFile = argv[++k];
        } else if (arg == "--time-limit" && hasValue && parseNumber(argv[k + 1], value)) {
            suite.settings.timeLimit = value;
            ++k;
        } else if (arg == "--max-iter" && hasValue && parseNumber(argv[k + 1], value)) {
            suite.settings.maxIterations = static_cast<int>(value);
            ++k;
        } else if (arg.rfind("--", 0) != 0 && problemDir.empty()) {
            problemDir = arg;
        } else {
            usage();
            return 2;
        }
    }
    if (suiteMode == !problemDir.empty()) {
        usage();
        return 2;
    }
    if (suiteMode) return dorvqp::runSuite(suite);
    try {
        const dorvqp::Problem problem = dorvqp::readProblem(problemDir);
        std::printf("dorvqp: %s, %lld variables, %lld constraint rows\n", problem.name.c_str(),
                    static_cast<long long>(problem.n), static_cast<long long>(problem.m));
        dorvqp::Settings settings = suite.settings;
        settings.log = stdout;
        const dorvqp::Result result = dorvqp::solve(problem, settings);
        std::printf("%s\n", dorvqp::finalLine(result).c_str());
        return result.status == dorvqp::Status::optimal ? 0 : 1;
    } catch (const dorvqp::BadInput& e) {
        std::fprintf(stderr, "dorvqp: %s\n", e.what());
        return 2;
    }
}
