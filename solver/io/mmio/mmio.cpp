#include "mmio.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <sstream>

namespace mmio {
namespace {

[[noreturn]] void fail(const std::string& path, std::int64_t line, const std::string& what) {
    throw Error(path + ":" + std::to_string(line) + ": " + what);
}

struct Reader {
    std::ifstream in;
    std::string path;
    std::int64_t line = 0;
    std::string text;

    explicit Reader(const std::string& p) : in(p), path(p) {
        if (!in) throw Error(path + ": cannot open file");
    }
    bool next() {
        while (std::getline(in, text)) {
            ++line;
            if (!text.empty() && text.back() == '\r') text.pop_back();
            if (text.find_first_not_of(" \t") == std::string::npos) continue;
            if (text[0] == '%') continue;
            return true;
        }
        return false;
    }
};

struct Header {
    bool coordinate = false;
    bool symmetric = false;
};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

Header readHeader(Reader& r) {
    std::string first;
    if (!std::getline(r.in, first)) fail(r.path, 1, "empty file");
    r.line = 1;
    std::istringstream words(lower(first));
    std::string banner, object, format, field, symmetry;
    words >> banner >> object >> format >> field >> symmetry;
    if (banner != "%%matrixmarket" || object != "matrix")
        fail(r.path, 1, "not a Matrix Market matrix header");
    Header h;
    if (format == "coordinate") h.coordinate = true;
    else if (format != "array") fail(r.path, 1, "unknown format '" + format + "'");
    if (field != "real" && field != "double" && field != "integer")
        fail(r.path, 1, "unsupported field '" + field + "' (real only)");
    if (symmetry == "symmetric") h.symmetric = true;
    else if (symmetry != "general") fail(r.path, 1, "unsupported symmetry '" + symmetry + "'");
    return h;
}

std::int64_t parseIndex(Reader& r, const char*& p, const char* what) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    if (end == p || errno == ERANGE) fail(r.path, r.line, std::string("expected ") + what);
    p = end;
    return v;
}

double parseValue(Reader& r, const char*& p) {
    char* end = nullptr;
    double v = std::strtod(p, &end);
    if (end == p) fail(r.path, r.line, "expected a number");
    p = end;
    return v;
}

void expectEnd(Reader& r, const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != '\0') fail(r.path, r.line, "unexpected text '" + std::string(p) + "'");
}

// The size line: rows and columns, and with `entries` the entry count of a
// coordinate file.
void readSizes(Reader& r, std::int64_t& rows, std::int64_t& cols, std::int64_t* entries = nullptr) {
    if (!r.next()) fail(r.path, r.line, "missing size line");
    const char* p = r.text.c_str();
    rows = parseIndex(r, p, "row count");
    cols = parseIndex(r, p, "column count");
    if (entries) *entries = parseIndex(r, p, "entry count");
    expectEnd(r, p);
    if (rows < 0 || cols < 0 || (entries && *entries < 0)) fail(r.path, r.line, "negative size");
}

// Entries of a dense rows-by-cols array, refused (at the size line) beyond 2^28
// values, so that a corrupt size line cannot overflow or exhaust memory.
std::size_t denseCount(const Reader& r, std::int64_t sizeLine, std::int64_t rows, std::int64_t cols) {
    constexpr std::int64_t limit = std::int64_t{1} << 28;
    std::int64_t count = 0;
    if (__builtin_mul_overflow(rows, cols, &count) || count > limit)
        fail(r.path, sizeLine,
             std::to_string(rows) + "-by-" + std::to_string(cols) + " is too large for a dense array");
    return static_cast<std::size_t>(count);
}

// toDense: the entries will be summed into a dense array, whose size is
// checked as soon as the size line is read.
Coordinate readCoordinateBody(Reader& r, bool symmetric, bool toDense) {
    Coordinate m;
    m.symmetric = symmetric;
    std::int64_t nnz = 0;
    readSizes(r, m.rows, m.cols, &nnz);
    if (symmetric && m.rows != m.cols) fail(r.path, r.line, "symmetric matrix is not square");
    if (toDense) denseCount(r, r.line, m.rows, m.cols);
    // The count is only a claim until the entries are read: reserve no more
    // than a file of reasonable size could hold.
    const std::size_t expected = static_cast<std::size_t>(std::min<std::int64_t>(nnz, std::int64_t{1} << 16));
    m.row.reserve(expected);
    m.col.reserve(expected);
    m.value.reserve(expected);
    for (std::int64_t k = 0; k < nnz; ++k) {
        if (!r.next()) fail(r.path, r.line, "expected " + std::to_string(nnz) + " entries, found " + std::to_string(k));
        const char* q = r.text.c_str();
        std::int64_t i = parseIndex(r, q, "row index");
        std::int64_t j = parseIndex(r, q, "column index");
        double v = parseValue(r, q);
        expectEnd(r, q);
        if (i < 1 || i > m.rows || j < 1 || j > m.cols) fail(r.path, r.line, "index outside the matrix");
        m.row.push_back(i - 1);
        m.col.push_back(j - 1);
        m.value.push_back(v);
    }
    if (r.next()) fail(r.path, r.line, "more entries than the size line declares");
    return m;
}

Dense readDenseBody(Reader& r, bool symmetric) {
    Dense d;
    readSizes(r, d.rows, d.cols);
    if (symmetric && d.rows != d.cols) fail(r.path, r.line, "symmetric matrix is not square");
    const std::size_t count = denseCount(r, r.line, d.rows, d.cols);
    // Values are collected as read, so memory follows the file's content and
    // not the size line's claim. A symmetric file holds the lower triangle,
    // column by column.
    const std::size_t stored = symmetric ? (count + static_cast<std::size_t>(d.rows)) / 2 : count;
    std::vector<double> values;
    values.reserve(std::min<std::size_t>(stored, std::size_t{1} << 16));
    for (std::size_t k = 0; k < stored; ++k) {
        if (!r.next()) fail(r.path, r.line, "too few values");
        const char* p = r.text.c_str();
        values.push_back(parseValue(r, p));
        expectEnd(r, p);
    }
    if (r.next()) fail(r.path, r.line, "more values than the size line declares");
    if (!symmetric) {
        d.value = std::move(values);
        return d;
    }
    d.value.assign(count, 0.0);
    std::size_t k = 0;
    const std::size_t n = static_cast<std::size_t>(d.rows);
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = j; i < n; ++i, ++k) {
            d.value[i + j * n] = values[k];
            d.value[j + i * n] = values[k];
        }
    }
    return d;
}

}  // namespace

Coordinate readCoordinate(const std::string& path) {
    Reader r(path);
    Header h = readHeader(r);
    if (!h.coordinate) fail(path, 1, "expected coordinate format");
    return readCoordinateBody(r, h.symmetric, false);
}

Dense readDense(const std::string& path) {
    Reader r(path);
    Header h = readHeader(r);
    if (h.coordinate) fail(path, 1, "expected array format");
    return readDenseBody(r, h.symmetric);
}

Dense readAsDense(const std::string& path) {
    Reader r(path);
    Header h = readHeader(r);
    if (!h.coordinate) return readDenseBody(r, h.symmetric);
    Coordinate c = readCoordinateBody(r, h.symmetric, true);
    Dense d;
    d.rows = c.rows;
    d.cols = c.cols;
    d.value.assign(static_cast<std::size_t>(d.rows * d.cols), 0.0);   // size checked above
    for (std::size_t k = 0; k < c.value.size(); ++k) {
        d.value[static_cast<std::size_t>(c.row[k] + c.col[k] * d.rows)] += c.value[k];
        if (c.symmetric && c.row[k] != c.col[k])
            d.value[static_cast<std::size_t>(c.col[k] + c.row[k] * d.rows)] += c.value[k];
    }
    return d;
}

Coordinate expandSymmetric(const Coordinate& lower) {
    Coordinate full = lower;
    full.symmetric = false;
    for (std::size_t k = 0; k < lower.value.size(); ++k) {
        if (lower.row[k] == lower.col[k]) continue;
        full.row.push_back(lower.col[k]);
        full.col.push_back(lower.row[k]);
        full.value.push_back(lower.value[k]);
    }
    sortColumnMajor(full);
    return full;
}

void sortColumnMajor(Coordinate& m) {
    std::vector<std::size_t> order(m.value.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return m.col[a] != m.col[b] ? m.col[a] < m.col[b] : m.row[a] < m.row[b];
    });
    Coordinate sorted;
    sorted.rows = m.rows;
    sorted.cols = m.cols;
    sorted.symmetric = m.symmetric;
    for (std::size_t k : order) {
        sorted.row.push_back(m.row[k]);
        sorted.col.push_back(m.col[k]);
        sorted.value.push_back(m.value[k]);
    }
    m = std::move(sorted);
}

void writeCoordinate(const std::string& path, const Coordinate& m) {
    std::ofstream out(path);
    if (!out) throw Error(path + ": cannot write file");
    out << "%%MatrixMarket matrix coordinate real " << (m.symmetric ? "symmetric" : "general") << "\n";
    out << m.rows << " " << m.cols << " " << m.value.size() << "\n";
    char buffer[64];
    for (std::size_t k = 0; k < m.value.size(); ++k) {
        std::snprintf(buffer, sizeof buffer, "%.17g", m.value[k]);
        out << m.row[k] + 1 << " " << m.col[k] + 1 << " " << buffer << "\n";
    }
    if (!out) throw Error(path + ": write failed");
}

void writeDense(const std::string& path, const Dense& m) {
    std::ofstream out(path);
    if (!out) throw Error(path + ": cannot write file");
    out << "%%MatrixMarket matrix array real general\n" << m.rows << " " << m.cols << "\n";
    char buffer[64];
    for (double v : m.value) {
        std::snprintf(buffer, sizeof buffer, "%.17g", v);
        out << buffer << "\n";
    }
    if (!out) throw Error(path + ": write failed");
}

}  // namespace mmio
