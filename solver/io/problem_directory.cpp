// A problem directory of Matrix Market files.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dorvqp/io.h"
#include "mmio.h"

namespace dorvqp {
namespace {

std::string describe(const Problem& p, const std::string& what) {
    return (p.name.empty() ? std::string("problem") : p.name) + ": " + what;
}

// A file that repeats an entry is ambiguous (summed, or a typo?): refused.
void refuseRepeats(mmio::Coordinate c, const Problem& p, const char* file) {
    if (c.symmetric)
        for (std::size_t k = 0; k < c.value.size(); ++k)
            if (c.row[k] < c.col[k]) std::swap(c.row[k], c.col[k]);
    mmio::sortColumnMajor(c);
    for (std::size_t k = 1; k < c.value.size(); ++k)
        if (c.row[k] == c.row[k - 1] && c.col[k] == c.col[k - 1])
            throw BadInput(describe(p, std::string(file) + " repeats entry (" + std::to_string(c.row[k] + 1) + "," +
                                           std::to_string(c.col[k] + 1) + ")"));
}

void checkFinite(const std::vector<double>& values, const Problem& p, const char* file) {
    for (std::size_t k = 0; k < values.size(); ++k)
        if (!std::isfinite(values[k]))
            throw BadInput(describe(p, std::string(file) + " holds a non-finite value at entry " +
                                           std::to_string(k + 1)));
}

SparseMatrix matrix(const mmio::Coordinate& c, const Problem& p, const char* file) {
    refuseRepeats(c, p, file);
    checkFinite(c.value, p, file);
    return SparseMatrix::fromTriplets(c.rows, c.cols, c.row, c.col, c.value);
}

std::vector<double> readVector(const std::string& path, std::int64_t length, const Problem& p, const char* file) {
    mmio::Dense d = mmio::readDense(path);
    if (d.cols != 1 || d.rows != length)
        throw BadInput(describe(p, std::string(file) + " is " + std::to_string(d.rows) + "x" + std::to_string(d.cols) +
                                       ", expected " + std::to_string(length) + "x1"));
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

Problem readProblemDirectory(const std::string& directory) {
    namespace fs = std::filesystem;
    Problem p;
    p.name = fs::path(directory).lexically_normal().filename().string();
    if (p.name.empty() || p.name == ".") p.name = fs::path(directory).lexically_normal().parent_path().filename().string();
    // The error-code forms: a path the system refuses (too long a name, no
    // permission) is bad input, not an exception of another kind.
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) throw BadInput(directory + ": not a problem directory");
    for (const char* file : {"P.mtx", "A.mtx", "q.mtx", "l.mtx", "u.mtx", "r.txt"})
        if (!fs::exists(fs::path(directory) / file, ec))
            throw BadInput(describe(p, std::string("missing ") + file + " in " + directory));
    try {
        const std::string dir = directory + "/";
        const mmio::Coordinate P = mmio::readCoordinate(dir + "P.mtx");
        if (!P.symmetric) throw BadInput(describe(p, "P.mtx must be 'coordinate real symmetric'"));
        const mmio::Coordinate A = mmio::readCoordinate(dir + "A.mtx");
        if (A.symmetric) throw BadInput(describe(p, "A.mtx must be 'coordinate real general'"));
        if (P.rows != P.cols) throw BadInput(describe(p, "P.mtx must be square"));
        if (A.cols != P.rows) throw BadInput(describe(p, "A.mtx must have as many columns as P.mtx"));
        p.n = P.rows;
        p.m = A.rows;
        p.P = matrix(P, p, "P.mtx");
        p.A = matrix(A, p, "A.mtx");
        p.q = readVector(dir + "q.mtx", p.n, p, "q.mtx");
        checkFinite(p.q, p, "q.mtx");
        p.l = readVector(dir + "l.mtx", p.m, p, "l.mtx");
        p.u = readVector(dir + "u.mtx", p.m, p, "u.mtx");
        p.r = readConstant(dir + "r.txt", p);
    } catch (const mmio::Error& e) {
        throw BadInput(e.what());
    }
    validate(p);
    return p;
}

}  // namespace dorvqp
