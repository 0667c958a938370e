// Matrix Market files: coordinate (general or symmetric) and array formats,
// real only. Errors throw mmio::Error whose text names the file and line.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace mmio {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A coordinate file, indices converted to zero-based, entries as stored in the
// file (a symmetric file keeps one triangle; see expandSymmetric).
struct Coordinate {
    std::int64_t rows = 0;
    std::int64_t cols = 0;
    bool symmetric = false;
    std::vector<std::int64_t> row;
    std::vector<std::int64_t> col;
    std::vector<double> value;
};

// A dense array file, values column by column.
struct Dense {
    std::int64_t rows = 0;
    std::int64_t cols = 0;
    std::vector<double> value;
};

Coordinate readCoordinate(const std::string& path);
Dense readDense(const std::string& path);
// Reads either format into a dense column-major array (coordinate entries are
// summed; a symmetric file is mirrored).
Dense readAsDense(const std::string& path);

// Both triangles of a symmetric coordinate matrix (diagonal entries once).
Coordinate expandSymmetric(const Coordinate& lower);
// Sorts entries by column, then row (stable for duplicates).
void sortColumnMajor(Coordinate& m);

void writeCoordinate(const std::string& path, const Coordinate& m);
void writeDense(const std::string& path, const Dense& m);

}  // namespace mmio
