// A Problem as a free-layout QPS file, read back exactly by readMps (up to
// a rounding in b + R of a two-sided row).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "dorvqp/io.h"

namespace dorvqp {
namespace {

std::string number(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

bool usable(const std::vector<std::string>& names, std::int64_t count) {
    if (static_cast<std::int64_t>(names.size()) != count) return false;
    std::set<std::string> seen;
    for (const std::string& name : names) {
        // A row named 'MARKER' would read as an integer marker.
        if (name.empty() || name == "'MARKER'" || !seen.insert(name).second) return false;
        for (char c : name)
            if (static_cast<unsigned char>(c) <= ' ') return false;
    }
    return true;
}

std::vector<std::string> namesOr(const std::vector<std::string>& names, std::int64_t count, const char* prefix) {
    if (usable(names, count)) return names;
    std::vector<std::string> made;
    for (std::int64_t k = 0; k < count; ++k) made.push_back(prefix + std::to_string(k + 1));
    return made;
}

// Column j's entries by row, repeats summed as the Problem means them.
std::vector<std::map<std::int64_t, double>> columnsOf(const SparseMatrix& a) {
    std::vector<std::map<std::int64_t, double>> columns(static_cast<std::size_t>(a.cols));
    for (std::int64_t j = 0; j < a.cols; ++j)
        for (std::int64_t k = a.colStart[j]; k < a.colStart[j + 1]; ++k) columns[j][a.rowIndex[k]] += a.values[k];
    return columns;
}

// One value per unordered pair of P: where both triangles hold it, they agree.
std::map<std::pair<std::int64_t, std::int64_t>, double> hessianPairs(const SparseMatrix& P) {
    std::map<std::pair<std::int64_t, std::int64_t>, double> lower, upper;
    for (std::int64_t j = 0; j < P.cols; ++j)
        for (std::int64_t k = P.colStart[j]; k < P.colStart[j + 1]; ++k) {
            const std::int64_t i = P.rowIndex[k];
            (i >= j ? lower[{j, i}] : upper[{i, j}]) += P.values[k];
        }
    for (const auto& [pair, value] : upper) lower.emplace(pair, value);
    return lower;
}

}  // namespace

void writeQps(const std::string& path, const Problem& p) {
    validate(p);
    const std::vector<std::string> columns = namesOr(p.variableNames, p.n, "C");
    const std::vector<std::string> rows = namesOr(p.rowNames, p.m, "R");
    std::string objective = "OBJ";
    while (std::find(rows.begin(), rows.end(), objective) != rows.end()) objective += '_';

    std::ofstream out(path);
    if (!out) throw BadInput(path + ": cannot write the QPS file");
    std::string name = p.name;
    for (char& c : name)
        if (static_cast<unsigned char>(c) <= ' ') c = '_';
    out << "NAME " << (name.empty() ? "problem" : name) << '\n';
    if (p.maximize) out << "OBJSENSE\n    MAX\n";
    out << "ROWS\n N  " << objective << '\n';
    std::vector<double> rhs(p.m, 0.0), range(p.m, 0.0);
    for (std::int64_t i = 0; i < p.m; ++i) {
        const bool lower = isFiniteBound(p.l[i]), upper = isFiniteBound(p.u[i]);
        const char* type = lower && upper && p.l[i] == p.u[i] ? "E" : lower ? "G" : "L";
        rhs[i] = lower ? p.l[i] : upper ? p.u[i] : 1e30;
        if (lower && upper) range[i] = p.u[i] - p.l[i];
        out << ' ' << type << "  " << rows[i] << '\n';
    }
    out << "COLUMNS\n";
    const auto entries = columnsOf(p.A);
    for (std::int64_t j = 0; j < p.n; ++j) {
        if (p.q[j] != 0.0 || entries[j].empty()) out << "    " << columns[j] << ' ' << objective << ' ' << number(p.q[j]) << '\n';
        for (const auto& [i, value] : entries[j]) out << "    " << columns[j] << ' ' << rows[i] << ' ' << number(value) << '\n';
    }
    out << "RHS\n";
    if (p.r != 0.0) out << "    RHS " << objective << ' ' << number(-p.r) << '\n';
    for (std::int64_t i = 0; i < p.m; ++i)
        if (rhs[i] != 0.0) out << "    RHS " << rows[i] << ' ' << number(rhs[i]) << '\n';
    out << "RANGES\n";
    for (std::int64_t i = 0; i < p.m; ++i)
        if (range[i] != 0.0) out << "    RNG " << rows[i] << ' ' << number(range[i]) << '\n';
    out << "BOUNDS\n";
    for (std::int64_t j = 0; j < p.n; ++j) {
        const double lb = p.lb.empty() ? -HUGE_VAL : p.lb[j], ub = p.ub.empty() ? HUGE_VAL : p.ub[j];
        const bool lower = isFiniteBound(lb), upper = isFiniteBound(ub);
        const std::string column = " BND " + columns[j];
        if (!lower && !upper) {
            out << " FR" << column << '\n';
        } else if (lower && upper && lb == ub) {
            out << " FX" << column << ' ' << number(lb) << '\n';
        } else {
            // An UP below 0 without LO would also lower the lower bound.
            if (!lower) out << " MI" << column << '\n';
            if (lower && (lb != 0.0 || (upper && ub < 0.0))) out << " LO" << column << ' ' << number(lb) << '\n';
            if (upper) out << " UP" << column << ' ' << number(ub) << '\n';
        }
    }
    out << "QUADOBJ\n";
    for (const auto& [pair, value] : hessianPairs(p.P))
        out << "    " << columns[pair.first] << ' ' << columns[pair.second] << ' ' << number(value) << '\n';
    out << "ENDATA\n";
    out.flush();
    if (!out) throw BadInput(path + ": writing the QPS file failed");
}

}  // namespace dorvqp
