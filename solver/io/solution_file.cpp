// The solution file: "key value" header lines, one line per value, "end".
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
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

// A name stays on its line: line breaks in it become spaces.
std::string oneLine(std::string name) {
    for (char& c : name)
        if (c == '\n' || c == '\r') c = ' ';
    return name;
}

std::string nameOr(const std::vector<std::string>& names, std::size_t k, const char* prefix) {
    if (k < names.size() && !names[k].empty()) return oneLine(names[k]);
    return prefix + std::to_string(k + 1);
}

// Where a vector goes, its names and its length in the file (n or m).
struct VectorField {
    const char* key;
    std::vector<double> Result::*member;
    bool perRow;
};
constexpr VectorField vectorFields[] = {
    {"x", &Result::x, false},
    {"y", &Result::y, true},
    {"z", &Result::z, false},
    {"farkas_y", &Result::certificateY, true},
    {"farkas_z", &Result::certificateZ, false},
    {"ray", &Result::direction, false},
};

struct ScalarField {
    const char* key;
    double Result::*member;
};
constexpr ScalarField scalarFields[] = {
    {"objective", &Result::objective}, {"primal_residual", &Result::primalResidual},
    {"dual_residual", &Result::dualResidual}, {"gap", &Result::gap}, {"time_s", &Result::seconds},
};

// A vector is empty (not computed) or has one entry per variable or row.
void requireLength(const Problem& p, const Result& r, const VectorField& f, const std::string& path) {
    const std::size_t size = (r.*f.member).size();
    const std::int64_t length = f.perRow ? p.m : p.n;
    if (size != 0 && static_cast<std::int64_t>(size) != length)
        throw BadInput(path + ": cannot write " + f.key + " of " + std::to_string(size) + " entries for " +
                       (p.name.empty() ? std::string("a problem") : p.name) + " with " + std::to_string(length) +
                       (f.perRow ? " rows" : " variables"));
}

// strtod's ERANGE also flags subnormal results, which %.17g writes and which
// read back exactly; only an overflow is refused.
bool parseDouble(const std::string& text, double& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && !(errno == ERANGE && std::isinf(value));
}

bool parseCount(const std::string& text, long long limit, long long& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0' && errno == 0 && value <= limit;
}

bool parseStatus(const std::string& text, Status& status) {
    for (Status s : {Status::optimal, Status::optimal_inaccurate, Status::primal_infeasible, Status::dual_infeasible, Status::max_iterations,
                     Status::time_limit, Status::interrupted, Status::numerical_error})
        if (text == statusName(s)) {
            status = s;
            return true;
        }
    return false;
}

}  // namespace

void writeSolution(const std::string& path, const Problem& problem, const Result& r) {
    for (const VectorField& f : vectorFields) requireLength(problem, r, f, path);
    std::ofstream out(path);
    if (!out) throw BadInput(path + ": cannot write the solution file");
    out << magic << '\n'
        << "problem " << (problem.name.empty() ? "problem" : oneLine(problem.name)) << '\n'
        << "status " << statusName(r.status) << '\n'
        << "variables " << problem.n << '\n'
        << "rows " << problem.m << '\n';
    for (const ScalarField& f : scalarFields) out << f.key << ' ' << number(r.*f.member) << '\n';
    out << "iterations " << r.iterations << '\n';
    for (const VectorField& f : vectorFields) {
        const std::vector<double>& v = r.*f.member;
        const std::vector<std::string>& names = f.perRow ? problem.rowNames : problem.variableNames;
        for (std::size_t k = 0; k < v.size(); ++k)
            out << f.key << ' ' << k << ' ' << number(v[k]) << ' ' << nameOr(names, k, f.perRow ? "r" : "x") << '\n';
    }
    out << "end\n";
    out.flush();
    if (!out) throw BadInput(path + ": writing the solution file failed");
}

Result readSolution(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw BadInput(path + ": cannot open the solution file");
    Result r;
    long long variables = -1, rows = -1;
    std::set<std::string> seen;  // header keys, each allowed once
    bool ended = false;
    std::string line;
    int number = 0;
    auto fault = [&](const std::string& what) { return BadInput(path + ":" + std::to_string(number) + ": " + what); };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1) {
            if (line != magic) throw fault("not a dorvqp solution file (expected '" + std::string(magic) + "')");
            continue;
        }
        std::istringstream words(line);
        std::string key, first, second;
        words >> key >> first >> second;
        if (key.empty()) continue;
        if (ended) throw fault("'" + key + "' after the 'end' line");
        if (key == "end") {
            ended = true;
            continue;
        }
        const VectorField* vector = nullptr;
        for (const VectorField& f : vectorFields)
            if (key == f.key) vector = &f;
        if (vector) {
            const long long length = vector->perRow ? rows : variables;
            if (length < 0) throw fault(key + " comes before the 'variables' and 'rows' lines");
            std::vector<double>& v = r.*vector->member;
            long long index = 0;
            if (!parseCount(first, length - 1, index) || index != static_cast<long long>(v.size()))
                throw fault("expected " + key + " index " + std::to_string(v.size()) + " below " +
                            std::to_string(length) + ", found '" + first + "'");
            double value = 0.0;
            if (!parseDouble(second, value))
                throw fault(second.empty() ? key + " " + first + " has no value" : "'" + second + "' is not a number");
            v.push_back(value);
            continue;
        }
        if (!seen.insert(key).second) throw fault("repeats '" + key + "'");
        if (first.empty() && key != "problem") throw fault("'" + key + "' has no value");
        const ScalarField* scalar = nullptr;
        for (const ScalarField& f : scalarFields)
            if (key == f.key) scalar = &f;
        long long count = 0;
        if (scalar) {
            if (!parseDouble(first, r.*scalar->member)) throw fault("'" + first + "' is not a number");
        } else if (key == "variables" || key == "rows") {
            if (!parseCount(first, 1LL << 62, count)) throw fault("'" + first + "' is not a count of " + key);
            (key == "variables" ? variables : rows) = count;
        } else if (key == "iterations") {
            if (!parseCount(first, 2147483647LL, count))
                throw fault("'" + first + "' is not an iteration count");
            r.iterations = static_cast<int>(count);
        } else if (key == "status") {
            if (!parseStatus(first, r.status)) throw fault("unknown status '" + first + "'");
        } else if (key != "problem") {
            throw fault("unknown line '" + key + "'");
        }
    }
    if (number == 0) throw BadInput(path + ": empty solution file");
    for (const char* key : {"status", "variables", "rows"})
        if (!seen.count(key)) throw BadInput(path + ": no '" + key + "' line");
    if (!ended) throw BadInput(path + ": ends before its 'end' line (cut short?)");
    for (const VectorField& f : vectorFields) {
        const std::size_t size = (r.*f.member).size();
        const long long length = f.perRow ? rows : variables;
        if (size != 0 && static_cast<long long>(size) != length)
            throw BadInput(path + ": " + f.key + " has " + std::to_string(size) + " of its " + std::to_string(length) +
                           " entries");
    }
    return r;
}

}  // namespace dorvqp
