#include "suite.h"

#include <cstdint>
#include <string>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "dorvqp/io.h"
#include "dorvqp/solve.h"
#include "profile.h"
#include "report.h"

namespace dorvqpcli {
namespace {

namespace fs = std::filesystem;
using dorvqp::BadInput;

// One line of the table.
struct SuiteRow {
    std::string name;
    std::int64_t n = 0, m = 0;
    std::string status;
    double objective = NAN;  // unknown (see dorvqp::Result)
    bool hasReference = false;
    double reference = 0.0;
    double error = 0.0;  // |objective - reference| / max(1, |reference|)
    int iterations = 0;
    double seconds = 0.0;
    bool solved = false;
};

std::map<std::string, double> readObjectives(const std::string& path) {
    std::map<std::string, double> objectives;
    std::ifstream in(path);
    if (!in) throw BadInput(path + ": cannot open objectives file");
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string name;
        double value = 0.0;
        if (!(words >> name)) continue;
        if (!(words >> value)) throw BadInput(path + ":" + std::to_string(number) + ": expected NAME VALUE");
        objectives[name] = value;
    }
    return objectives;
}

// A root that cannot be listed (too long a name, no permission) is bad input,
// not a crash: the error-code forms of the calls throw nothing.
std::vector<fs::path> problemDirectories(const std::string& root) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) throw BadInput(root + ": not a directory");
    std::vector<fs::path> dirs;
    for (fs::directory_iterator entry(root, ec), end; !ec && entry != end; entry.increment(ec))
        if (entry->is_directory(ec) && fs::exists(entry->path() / "A.mtx", ec)) dirs.push_back(entry->path());
    if (ec) throw BadInput(root + ": cannot list it (" + ec.message() + ")");
    std::sort(dirs.begin(), dirs.end());
    return dirs;
}

std::string csvField(const std::string& s) { return s.find(',') == std::string::npos ? s : '"' + s + '"'; }

}  // namespace

int runSuite(const Options& options) {
    std::vector<fs::path> dirs;
    std::map<std::string, double> objectives;
    try {
        dirs = problemDirectories(options.root);
        std::string objectivesFile = options.objectivesFile;
        std::error_code ec;
        if (objectivesFile.empty() && fs::exists(fs::path(options.root) / "objectives.txt", ec))
            objectivesFile = (fs::path(options.root) / "objectives.txt").string();
        if (!objectivesFile.empty()) objectives = readObjectives(objectivesFile);
    } catch (const BadInput& e) {
        std::fprintf(stderr, "dorvqp: %s\n", e.what());
        return 2;
    }
    std::vector<SuiteRow> rows;
    int solved = 0;
    for (std::size_t k = 0; k < dirs.size(); ++k) {
        SuiteRow row;
        row.name = dirs[k].filename().string();
        std::fprintf(stderr, "[%zu/%zu] %s ...", k + 1, dirs.size(), row.name.c_str());
        std::fflush(stderr);
        try {
            const dorvqp::Problem problem = dorvqp::readProblem(dirs[k].string());
            row.n = problem.n;
            row.m = problem.m;
            const dorvqp::Result result = dorvqp::solve(problem, options.settings);
            row.status = dorvqp::statusName(result.status);
            row.objective = result.objective;
            row.iterations = result.iterations;
            row.seconds = result.seconds;
            const auto ref = objectives.find(row.name);
            if (ref != objectives.end()) {
                row.hasReference = true;
                row.reference = ref->second;
                row.error = std::fabs(result.objective - ref->second) / std::max(1.0, std::fabs(ref->second));
            }
            // Without a reference the status alone, checked on the problem's
            // own data, tells whether it is solved.
            row.solved = result.status == dorvqp::Status::optimal && (!row.hasReference || row.error <= objectiveTolerance);
        } catch (const BadInput& e) {
            row.status = "bad_input";
            std::fprintf(stderr, " %s", e.what());
        }
        solved += row.solved ? 1 : 0;
        std::fprintf(stderr, " %s %.3fs\n", row.status.c_str(), row.seconds);
        rows.push_back(row);
        if (row.status == "interrupted") break;  // Ctrl-C ends the suite with the table so far
    }
    std::printf("%-10s %7s %7s %-18s %17s %17s %9s %5s %9s\n", "name", "n", "m", "status", "objective",
                "reference", "rel_err", "iters", "time_s");
    for (const SuiteRow& r : rows) {
        char error[32] = "-";
        if (r.hasReference) std::snprintf(error, sizeof error, "%.2e", r.error);
        std::printf("%-10s %7lld %7lld %-18s %17s %17s %9s %5d %9.3f\n", r.name.c_str(),
                    static_cast<long long>(r.n), static_cast<long long>(r.m), r.status.c_str(), measure(r.objective).c_str(),
                    r.hasReference ? number(r.reference).c_str() : "-", error, r.iterations, r.seconds);
    }
    std::printf("solved %d/%zu\n", solved, rows.size());
    // A profile is drawn from the CSV, so one is written beside it if none was asked for.
    std::string csvFile = options.csvFile;
    if (csvFile.empty() && !options.profileFile.empty()) csvFile = options.profileFile + ".csv";
    if (!csvFile.empty()) {
        std::ofstream csv(csvFile);
        csv << "name,n,m,status,objective,reference,rel_err,iterations,time_s,solved\n";
        for (const SuiteRow& r : rows)
            csv << csvField(r.name) << ',' << r.n << ',' << r.m << ',' << r.status << ',' << number(r.objective)
                << ',' << (r.hasReference ? number(r.reference) : "") << ','
                << (r.hasReference ? number(r.error) : "") << ',' << r.iterations << ',' << number(r.seconds)
                << ',' << (r.solved ? 1 : 0) << '\n';
        if (!csv) std::fprintf(stderr, "dorvqp: cannot write %s\n", csvFile.c_str());
    }
    if (!options.profileFile.empty() && !csvFile.empty())
        writeProfile({{"dorvqp", csvFile}}, options.profileFile);
    return solved == static_cast<int>(rows.size()) ? 0 : 1;
}

}  // namespace dorvqpcli
