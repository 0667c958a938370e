#include "options.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace dorvqpcli {
namespace {

void usage(const std::string& fault) {
    std::fprintf(stderr, "dorvqp: %s\n", fault.c_str());
    printUsage(stderr);
}

// The whole text as a double; its range is the settings' to check.
bool isNumber(const std::string& text, double& value) {
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && errno == 0;
}

}  // namespace

void printUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: dorvqp [options] PROBLEM\n"
                 "       dorvqp --suite ROOT [--objectives FILE] [--csv OUT] [--profile OUT.png] [options]\n"
                 "       dorvqp --plot OUT.png LABEL=CSV [LABEL=CSV ...]\n"
                 "       dorvqp --help | --version\n"
                 "PROBLEM is a problem directory (P.mtx, A.mtx, q.mtx, l.mtx, u.mtx, r.txt) or an MPS or\n"
                 "QPS file (fixed or free layout, gzip-compressed or not); - reads the file from standard\n"
                 "input, and -- ends the options (a PROBLEM that begins with -).\n"
                 "options:\n"
                 "  --solution FILE     write x, y, z and any certificate to FILE (checked before the solve)\n"
                 "  --relax-integers    solve the continuous relaxation of a file with integer columns\n"
                 "  --tol E             residual and gap tolerance (default 1e-9)\n"
                 "  --tol-rel E         residuals also within E times the sizes they are differences of\n"
                 "                      (max |Ax|, |side| and max |Px|, |A'y + z|, |q|; default 0)\n"
                 "  --time-limit S      seconds of wall time (default none)\n"
                 "  --max-iter N        iterations per run (default 200)\n"
                 "  --kkt FORM          the factored system: auto (default: the cheaper one where P is diagonal),\n"
                 "                      augmented, or normal (the normal equations, wherever P is diagonal)\n"
                 "  --no-presolve       solve the problem as given, without the presolve's reductions\n"
                 "  -q, --quiet         the final line only\n"
                 "  -v, --verbose       also the end game's steps and the factorisations\n"
                 "  -h, --help          this text\n"
                 "  --version           the program's version\n"
                 "exit code: 0 optimal, 3 optimal_inaccurate, 1 another status, 2 bad input or a misused\n"
                 "command line\n");
}

bool parseOptions(int argc, char** argv, Options& o) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--plot") {
        if (args.size() < 2 || args[1].empty() || args[1][0] == '-') {
            usage("--plot needs OUT.png and at least one LABEL=CSV");
            return false;
        }
        o.mode = Mode::plot;
        o.profileFile = args[1];
        for (std::size_t k = 2; k < args.size(); ++k) {
            const auto eq = args[k].find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == args[k].size()) {
                usage("'" + args[k] + "' is not LABEL=CSV");
                return false;
            }
            o.curves.emplace_back(args[k].substr(0, eq), args[k].substr(eq + 1));
        }
        if (o.curves.empty()) usage("--plot needs at least one LABEL=CSV");
        return !o.curves.empty();
    }
    bool optionsEnded = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        // After "--" and for "-" (standard input) an argument is the problem.
        if (optionsEnded || arg == "-") {
            if (!o.problem.empty()) {
                usage("more than one problem");
                return false;
            }
            o.problem = arg;
            continue;
        }
        // A value that starts with '-' is the next option, not a value: a
        // forgotten file name must not turn "-q" into one.
        auto value = [&](std::string& into) {
            if (k + 1 >= args.size() || args[k + 1].empty() || args[k + 1][0] == '-') return false;
            into = args[++k];
            return true;
        };
        auto number = [&](double& into) {
            std::string text;
            return value(text) && isNumber(text, into);
        };
        double v = 0.0;
        bool ok = true;
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            o.mode = Mode::help;
            return true;
        } else if (arg == "--version") {
            o.mode = Mode::version;
            return true;
        } else if (arg == "--suite") {
            o.mode = Mode::suite;
            ok = value(o.root);
        } else if (arg == "--objectives") {
            ok = value(o.objectivesFile);
        } else if (arg == "--csv") {
            ok = value(o.csvFile);
        } else if (arg == "--profile") {
            ok = value(o.profileFile);
        } else if (arg == "--solution") {
            ok = value(o.solutionFile);
        } else if (arg == "--relax-integers") {
            o.reading.relaxIntegers = true;
        } else if (arg == "--tol") {
            ok = number(v);
            o.settings.tolerance = o.settings.gapTolerance = v;
        } else if (arg == "--tol-rel") {
            ok = number(o.settings.toleranceRel);
        } else if (arg == "--time-limit") {
            ok = number(o.settings.timeLimit);
        } else if (arg == "--max-iter") {
            ok = number(v) && v == std::floor(v) && std::fabs(v) <= INT_MAX;
            if (ok) o.settings.maxIterations = static_cast<int>(v);
        } else if (arg == "--kkt") {
            std::string form;
            ok = value(form) && (form == "auto" || form == "augmented" || form == "normal");
            o.settings.kktForm = form == "augmented" ? dorvqp::KktForm::augmented
                                 : form == "normal"  ? dorvqp::KktForm::normalEquations
                                                     : dorvqp::KktForm::automatic;
        } else if (arg == "--no-presolve") {
            o.settings.presolve = false;
        } else if (arg == "-q" || arg == "--quiet") {
            o.settings.verbosity = 0;
        } else if (arg == "-v" || arg == "--verbose") {
            o.settings.verbosity = 2;
        } else if (!arg.empty() && arg[0] != '-' && o.problem.empty()) {
            o.problem = arg;
        } else {
            usage(arg.empty() ? "an empty argument" : arg[0] == '-' ? "unknown option " + arg : "more than one problem");
            return false;
        }
        if (!ok) {
            usage("missing or invalid value for " + arg);
            return false;
        }
    }
    const bool suite = o.mode == Mode::suite;
    if (suite == !o.problem.empty()) {
        usage(suite ? "--suite takes no problem path" : "no problem given");
        return false;
    }
    if (!suite && (!o.csvFile.empty() || !o.profileFile.empty() || !o.objectivesFile.empty())) {
        usage("--objectives, --csv and --profile belong to --suite");
        return false;
    }
    if (suite && (!o.solutionFile.empty() || o.reading.relaxIntegers)) {
        usage(!o.solutionFile.empty() ? "--solution is for a single problem" : "--relax-integers is for a single problem");
        return false;
    }
    return true;
}

}  // namespace dorvqpcli
