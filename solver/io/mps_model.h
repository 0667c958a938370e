// What an MPS file's sections say, gathered by name and turned into a
// Problem: duplicates summed, bounds defaulted, ranges and the Hessian's
// triangles resolved. The reader calls it line by line; every fault names
// the line it was given.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dorvqp/io.h"

namespace dorvqp::mps {

class Model {
public:
    // Warnings are appended to `warnings` as "SOURCE:LINE: text".
    Model(std::string source, const ReadOptions& options, std::vector<std::string>& warnings);

    void setName(std::string name) { name_ = std::move(name); }
    void setMaximize(bool maximize) { maximize_ = maximize; }

    void addRow(std::string_view type, std::string_view name, int line);
    // Columns declared between these markers are integer.
    void setIntegerMarker(bool inside) { insideIntegerMarker_ = inside; }
    void addCoefficient(std::string_view column, std::string_view row, double value, int line);
    void addRhs(std::string_view set, std::string_view row, double value, int line);
    void addRange(std::string_view set, std::string_view row, double value, int line);
    void addBound(std::string_view type, std::string_view set, std::string_view column, std::optional<double> value,
                  int line);
    // A section of P's entries begins: both triangles (QMATRIX) or one
    // (QUADOBJ, QSECTION). A second one is summed with the first, with a
    // warning.
    void startHessianSection(const std::string& keyword, bool bothTriangles, int line);
    // One entry of P, in the convention of the section it is in.
    void addHessian(std::string_view column1, std::string_view column2, double value, int line);
    // True for the objective row's name (the first N row).
    bool isObjective(std::string_view row) const;

    Problem finish();

    BadInput fault(int line, const std::string& what) const;

private:
    enum class RowKind { objective, dropped, equal, less, greater };
    struct Row {
        RowKind kind;
        std::int64_t index;  // among the rows of A, -1 for N rows
    };
    struct Column {
        std::string name;
        double lb = 0.0, ub = HUGE_VAL;
        bool lowerGiven = false, anyBound = false, integer = false, semicontinuous = false;
        int boundLine = 0, lowerLine = 0, upperLine = 0;  // the last bound, the last to set each side
    };
    struct Entry {
        std::int64_t row, col;  // row -1: the objective
        double value;
        int line;
    };
    // A set of RHS, RANGES or BOUNDS vectors: the first one named is used.
    struct SetChoice {
        bool chosen = false, warned = false;
        std::string name;
    };

    void warn(int line, const std::string& what);
    const Row& row(std::string_view name, int line) const;
    std::int64_t findColumn(std::string_view name) const;   // -1 when not declared
    std::int64_t column(std::string_view name, int line) const;
    // A column of that name, new in COLUMNS: its index.
    std::int64_t addColumn(std::string_view name, int line);
    bool usesSet(SetChoice& choice, std::string_view set, const char* section, int line);
    void refuseInteger(const Column& c, const std::string& why, int line) const;
    static std::vector<Entry> sortedColumnMajor(const std::vector<Entry>& entries);
    // Sorted by (col, row) with repeats summed, one warning each.
    std::vector<Entry> summed(std::vector<Entry> entries, const char* what);
    std::vector<Entry> lowerHessian();
    std::vector<Entry> lowerOfBothTriangles();
    // Sides that no value meets (an infinite bound on the wrong side), named
    // with the line that set them.
    void checkColumnBounds(const Column& c) const;
    void checkRowSides(const Problem& p, const std::vector<int>& sideLine) const;

    std::string source_;
    ReadOptions options_;
    std::vector<std::string>& warnings_;
    std::string name_;
    bool maximize_ = false;

    std::unordered_map<std::string, Row> rows_;
    std::vector<std::string> rowNames_;  // the rows of A
    std::vector<RowKind> rowKinds_;
    std::string objectiveName_;
    bool hasObjective_ = false;

    std::unordered_map<std::string, std::int64_t> columnIndex_;
    std::vector<Column> columns_;
    mutable std::int64_t lastColumn_ = 0;   // the column found or added last
    bool insideIntegerMarker_ = false;
    std::int64_t relaxedColumns_ = 0;
    int firstRelaxedLine_ = 0;

    std::vector<Entry> coefficients_, rhs_, ranges_;
    std::vector<Entry> hessianOne_, hessianBoth_;  // one triangle, both triangles
    bool hessianBothTriangles_ = false;
    std::string firstHessianSection_;
    SetChoice rhsSet_, rangeSet_, boundSet_;
    int duplicateWarnings_ = 0, lastDuplicateLine_ = 0;
};

}  // namespace dorvqp::mps
