#include "problem.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace dorvqp {
namespace {

std::string describe(const Problem& p, const std::string& what) {
    return (p.name.empty() ? std::string("problem") : p.name) + ": " + what;
}

// Puts every entry in the lower triangle, sorts, and refuses repeated entries
// (the factorisation would sum them; a file that repeats one is ambiguous).
void normaliseSymmetric(mmio::Coordinate& P, const Problem& p) {
    for (std::size_t k = 0; k < P.value.size(); ++k)
        if (P.row[k] < P.col[k]) std::swap(P.row[k], P.col[k]);
    mmio::sortColumnMajor(P);
    for (std::size_t k = 1; k < P.value.size(); ++k)
        if (P.row[k] == P.row[k - 1] && P.col[k] == P.col[k - 1])
            throw BadInput(describe(p, "P.mtx repeats entry (" + std::to_string(P.row[k] + 1) + "," +
                                           std::to_string(P.col[k] + 1) + ")"));
}

void checkGeneral(mmio::Coordinate& A, const Problem& p) {
    mmio::sortColumnMajor(A);
    for (std::size_t k = 1; k < A.value.size(); ++k)
        if (A.row[k] == A.row[k - 1] && A.col[k] == A.col[k - 1])
            throw BadInput(describe(p, "A.mtx repeats entry (" + std::to_string(A.row[k] + 1) + "," +
                                           std::to_string(A.col[k] + 1) + ")"));
}

void checkFinite(const std::vector<double>& values, const Problem& p, const char* file) {
    for (std::size_t k = 0; k < values.size(); ++k)
        if (!std::isfinite(values[k]))
            throw BadInput(describe(p, std::string(file) + " holds a non-finite value at entry " +
                                           std::to_string(k + 1)));
}

std::vector<double> readVector(const std::string& path, std::int64_t length, const Problem& p,
                               const char* file) {
    mmio::Dense d = mmio::readDense(path);
    if (d.cols != 1 || d.rows != length)
        throw BadInput(describe(p, std::string(file) + " is " + std::to_string(d.rows) + "x" +
                                       std::to_string(d.cols) + ", expected " +
                                       std::to_string(length) + "x1"));
    return d.value;
}

double readConstant(const std::string& path, const Problem& p) {
    std::ifstream in(path);
    if (!in) throw BadInput(describe(p, "cannot open r.txt"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream words(text);
    double r = 0.0;
    std::string rest;
    if (!(words >> r) || (words >> rest) || !std::isfinite(r))
        throw BadInput(describe(p, "r.txt must hold exactly one finite number"));
    return r;
}

}  // namespace

void validateProblem(Problem& p) {
    if (p.P.rows != p.n || p.P.cols != p.n)
        throw BadInput(describe(p, "P must be " + std::to_string(p.n) + "x" + std::to_string(p.n)));
    if (p.A.cols != p.n || p.A.rows != p.m)
        throw BadInput(describe(p, "A must have as many columns as P"));
    if (static_cast<std::int64_t>(p.q.size()) != p.n || static_cast<std::int64_t>(p.l.size()) != p.m ||
        static_cast<std::int64_t>(p.u.size()) != p.m)
        throw BadInput(describe(p, "q must have n entries, l and u one per row of A"));
    normaliseSymmetric(p.P, p);
    checkGeneral(p.A, p);
    checkFinite(p.P.value, p, "P.mtx");
    checkFinite(p.A.value, p, "A.mtx");
    checkFinite(p.q, p, "q.mtx");
    for (std::int64_t i = 0; i < p.m; ++i) {
        if (std::isnan(p.l[i]) || std::isnan(p.u[i]))
            throw BadInput(describe(p, "bound of row " + std::to_string(i + 1) + " is NaN"));
        if (p.l[i] > p.u[i] && isFinite(p.l[i]) && isFinite(p.u[i]))
            throw BadInput(describe(p, "row " + std::to_string(i + 1) + " has lower bound " +
                                           std::to_string(p.l[i]) + " above upper bound " +
                                           std::to_string(p.u[i])));
        if (p.l[i] >= infiniteBound || p.u[i] <= -infiniteBound)
            throw BadInput(describe(p, "row " + std::to_string(i + 1) +
                                           " has an infinite bound on the wrong side"));
    }
}

Problem readProblem(const std::string& directory) {
    namespace fs = std::filesystem;
    Problem p;
    p.name = fs::path(directory).lexically_normal().filename().string();
    if (p.name.empty() || p.name == ".") p.name = fs::path(directory).lexically_normal().parent_path().filename().string();
    if (!fs::is_directory(directory)) throw BadInput(directory + ": not a problem directory");
    for (const char* file : {"P.mtx", "A.mtx", "q.mtx", "l.mtx", "u.mtx", "r.txt"})
        if (!fs::exists(fs::path(directory) / file))
            throw BadInput(describe(p, std::string("missing ") + file + " in " + directory));
    try {
        const std::string dir = directory + "/";
        p.P = mmio::readCoordinate(dir + "P.mtx");
        if (!p.P.symmetric) throw BadInput(describe(p, "P.mtx must be 'coordinate real symmetric'"));
        p.A = mmio::readCoordinate(dir + "A.mtx");
        if (p.A.symmetric) throw BadInput(describe(p, "A.mtx must be 'coordinate real general'"));
        p.n = p.P.rows;
        p.m = p.A.rows;
        p.q = readVector(dir + "q.mtx", p.n, p, "q.mtx");
        p.l = readVector(dir + "l.mtx", p.m, p, "l.mtx");
        p.u = readVector(dir + "u.mtx", p.m, p, "u.mtx");
        p.r = readConstant(dir + "r.txt", p);
    } catch (const mmio::Error& e) {
        throw BadInput(e.what());
    }
    validateProblem(p);
    return p;
}

}  // namespace dorvqp
