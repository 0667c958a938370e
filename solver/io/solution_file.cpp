// The solution file: "key value" header lines, then one line per value.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "dorvqp/io.h"

namespace dorvqp {
namespace {

constexpr const char* magic = "dorvqp-solution 1";

std::string number(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

const std::string& nameOr(const std::vector<std::string>& names, std::size_t k, const char* prefix,
                          std::string& scratch) {
    if (k < names.size() && !names[k].empty()) return names[k];
    scratch = prefix + std::to_string(k + 1);
    return scratch;
}

void writeVector(std::ostream& out, const char* key, const std::vector<double>& v,
                 const std::vector<std::string>& names, const char* prefix) {
    std::string scratch;
    for (std::size_t k = 0; k < v.size(); ++k)
        out << key << ' ' << k << ' ' << number(v[k]) << ' ' << nameOr(names, k, prefix, scratch) << '\n';
}

bool parseDouble(const std::string& text, double& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && errno != ERANGE;
}

}  // namespace

void writeSolution(const std::string& path, const Problem& problem, const Result& r) {
    std::ofstream out(path);
    if (!out) throw BadInput(path + ": cannot write the solution file");
    out << magic << '\n'
        << "problem " << (problem.name.empty() ? "problem" : problem.name) << '\n'
        << "status " << statusName(r.status) << '\n'
        << "objective " << number(r.objective) << '\n'
        << "primal_residual " << number(r.primalResidual) << '\n'
        << "dual_residual " << number(r.dualResidual) << '\n'
        << "gap " << number(r.gap) << '\n'
        << "iterations " << r.iterations << '\n'
        << "time_s " << number(r.seconds) << '\n';
    writeVector(out, "x", r.x, problem.variableNames, "x");
    writeVector(out, "y", r.y, problem.rowNames, "r");
    writeVector(out, "z", r.z, problem.variableNames, "x");
    writeVector(out, "farkas_y", r.certificateY, problem.rowNames, "r");
    writeVector(out, "farkas_z", r.certificateZ, problem.variableNames, "x");
    writeVector(out, "ray", r.direction, problem.variableNames, "x");
    out.flush();
    if (!out) throw BadInput(path + ": writing the solution file failed");
}

Result readSolution(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw BadInput(path + ": cannot open the solution file");
    Result r;
    std::map<std::string, std::vector<double>*> vectors = {
        {"x", &r.x}, {"y", &r.y}, {"z", &r.z}, {"farkas_y", &r.certificateY}, {"farkas_z", &r.certificateZ},
        {"ray", &r.direction}};
    std::map<std::string, double*> values = {{"objective", &r.objective},   {"primal_residual", &r.primalResidual},
                                             {"dual_residual", &r.dualResidual}, {"gap", &r.gap},
                                             {"time_s", &r.seconds}};
    std::string line;
    int number = 0;
    auto fault = [&](const std::string& what) { return BadInput(path + ":" + std::to_string(number) + ": " + what); };
    while (std::getline(in, line)) {
        ++number;
        if (number == 1) {
            if (line != magic) throw fault("not a dorvqp solution file (expected '" + std::string(magic) + "')");
            continue;
        }
        std::istringstream words(line);
        std::string key, first, second;
        words >> key >> first;
        if (key.empty()) continue;
        if (const auto v = vectors.find(key); v != vectors.end()) {
            words >> second;
            double value = 0.0;
            char* end = nullptr;
            const long long index = std::strtoll(first.c_str(), &end, 10);
            if (first.empty() || *end != '\0' || index != static_cast<long long>(v->second->size()))
                throw fault("expected " + key + " index " + std::to_string(v->second->size()));
            if (!parseDouble(second, value)) throw fault("'" + second + "' is not a number");
            v->second->push_back(value);
        } else if (const auto s = values.find(key); s != values.end()) {
            if (!parseDouble(first, *s->second)) throw fault("'" + first + "' is not a number");
        } else if (key == "iterations") {
            char* end = nullptr;
            r.iterations = static_cast<int>(std::strtol(first.c_str(), &end, 10));
            if (first.empty() || *end != '\0') throw fault("'" + first + "' is not an iteration count");
        } else if (key == "status") {
            bool known = false;
            for (Status s : {Status::optimal, Status::primal_infeasible, Status::dual_infeasible, Status::max_iterations,
                             Status::time_limit, Status::interrupted, Status::numerical_error})
                if (first == statusName(s)) r.status = s, known = true;
            if (!known) throw fault("unknown status '" + first + "'");
        } else if (key != "problem") {
            throw fault("unknown line '" + key + "'");
        }
    }
    if (number == 0) throw BadInput(path + ": empty solution file");
    return r;
}

}  // namespace dorvqp
