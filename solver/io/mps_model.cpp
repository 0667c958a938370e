#include "mps_model.h"

#include "mps_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dorvqp::mps {
namespace {

constexpr int maxDuplicateWarnings = 10;

template <class E>
bool columnMajor(const E& a, const E& b) { return a.col != b.col ? a.col < b.col : a.row < b.row; }

std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10g", v);
    return buffer;
}

// Why a coefficient is refused: not finite, or too large for the solver.
std::string beyondLargest(double value) {
    return std::isfinite(value) ? " is beyond the largest magnitude the solver takes (1e150)" : " is not finite";
}

}  // namespace

Model::Model(std::string source, const ReadOptions& options, std::vector<std::string>& warnings)
    : source_(std::move(source)), options_(options), warnings_(warnings) {}

BadInput Model::fault(int line, const std::string& what) const {
    return BadInput(source_ + ":" + std::to_string(line) + ": " + what);
}

void Model::warn(int line, const std::string& what) {
    warnings_.push_back(source_ + ":" + std::to_string(line) + ": " + what);
}

bool Model::isObjective(std::string_view row) const { return hasObjective_ && row == objectiveName_; }

void Model::addRow(std::string_view type, std::string_view name, int line) {
    if (name.empty()) throw fault(line, "a row needs a type and a name");
    if (type.size() != 1 || std::string_view("NELG").find(type[0] & ~0x20) == std::string_view::npos)
        throw fault(line, "row type " + quoted(type) + " is none of N, E, L, G");
    const char t = static_cast<char>(type[0] & ~0x20);
    Row r{RowKind::dropped, -1};
    if (t == 'N') {
        if (!hasObjective_) {
            r.kind = RowKind::objective;
            hasObjective_ = true;
            objectiveName_ = std::string(name);
        } else {
            warn(line, "row " + quoted(name) + " is a further N row: dropped (the objective is " +
                           quoted(objectiveName_) + ")");
        }
    } else {
        r.kind = t == 'E' ? RowKind::equal : t == 'L' ? RowKind::less : RowKind::greater;
        r.index = static_cast<std::int64_t>(rowNames_.size());
        rowNames_.emplace_back(name);
        rowKinds_.push_back(r.kind);
    }
    if (!rows_.emplace(std::string(name), r).second) throw fault(line, "row " + quoted(name) + " is declared twice");
}

const Model::Row& Model::row(std::string_view name, int line) const {
    const auto found = rows_.find(std::string(name));
    if (found == rows_.end()) throw fault(line, "row " + quoted(name) + " is not declared in ROWS");
    return found->second;
}

// A column's lines come one after another in COLUMNS, and mostly in the
// columns' order in BOUNDS: the column found last and the one after it are
// tried before the table.
std::int64_t Model::findColumn(std::string_view name) const {
    const auto count = static_cast<std::int64_t>(columns_.size());
    for (std::int64_t j : {lastColumn_, lastColumn_ + 1})
        if (j < count && columns_[j].name == name) return lastColumn_ = j;
    const auto found = columnIndex_.find(std::string(name));
    if (found == columnIndex_.end()) return -1;
    return lastColumn_ = found->second;
}

std::int64_t Model::column(std::string_view name, int line) const {
    const std::int64_t j = findColumn(name);
    if (j < 0) throw fault(line, "column " + quoted(name) + " is not declared in COLUMNS");
    return j;
}

void Model::refuseInteger(const Column& c, const std::string& why, int line) const {
    throw fault(line, "column " + quoted(c.name) + " is " + why +
                          ": the solver is continuous, so the problem is refused (relax integers, "
                          "--relax-integers, to solve the continuous relaxation)");
}

void Model::addCoefficient(std::string_view columnName, std::string_view rowName, double value, int line) {
    if (columnName.empty()) throw fault(line, "a COLUMNS line needs a column name");
    // Looked up before it is inserted: an emplace builds its node for every
    // entry, only to drop it for all but the first.
    if (findColumn(columnName) < 0) lastColumn_ = addColumn(columnName, line);
    if (rowName.empty()) return;  // a column without entries
    const Row& r = row(rowName, line);
    if (!(std::fabs(value) <= largestMagnitude))
        throw fault(line, "coefficient " + number(value) + " of column " + quoted(columnName) + " in row " +
                              quoted(rowName) + beyondLargest(value));
    if (r.kind == RowKind::dropped) return;
    coefficients_.push_back({r.index, lastColumn_, value, line});
}

std::int64_t Model::addColumn(std::string_view columnName, int line) {
    const auto index = static_cast<std::int64_t>(columns_.size());
    columnIndex_.emplace(std::string(columnName), index);
    Column c;
    c.name = std::string(columnName);
    c.integer = insideIntegerMarker_;
    if (c.integer && !options_.relaxIntegers) refuseInteger(c, "integer (between MARKER INTORG and INTEND)", line);
    if (c.integer && relaxedColumns_++ == 0) firstRelaxedLine_ = line;
    columns_.push_back(std::move(c));
    return index;
}

bool Model::usesSet(SetChoice& choice, std::string_view set, const char* section, int line) {
    if (!choice.chosen) {
        choice.chosen = true;
        choice.name = std::string(set);
    }
    if (set == choice.name) return true;
    if (!choice.warned)
        warn(line, std::string(section) + " set " + quoted(set) + " is ignored: only the first, " +
                       quoted(choice.name) + ", is read");
    choice.warned = true;
    return false;
}

void Model::addRhs(std::string_view set, std::string_view rowName, double value, int line) {
    if (!usesSet(rhsSet_, set, "RHS", line)) return;
    const Row& r = row(rowName, line);
    if (!std::isfinite(value))
        throw fault(line, "right-hand side " + number(value) + " of row " + quoted(rowName) + " is not finite");
    if (r.kind == RowKind::dropped) return;
    rhs_.push_back({r.index, 0, value, line});
}

void Model::addRange(std::string_view set, std::string_view rowName, double value, int line) {
    if (!usesSet(rangeSet_, set, "RANGES", line)) return;
    const Row& r = row(rowName, line);
    if (std::isnan(value)) throw fault(line, "range of row " + quoted(rowName) + " is not a number");
    if (r.kind == RowKind::objective || r.kind == RowKind::dropped) {
        warn(line, "a range on the N row " + quoted(rowName) + " is ignored");
        return;
    }
    ranges_.push_back({r.index, 0, value, line});
}

void Model::addBound(std::string_view typeText, std::string_view set, std::string_view columnName,
                     std::optional<double> value, int line) {
    std::string type(typeText);
    for (char& c : type) c = static_cast<char>(c & ~0x20);
    static const char* const known[] = {"UP", "LO", "FX", "FR", "MI", "PL", "BV", "LI", "UI", "SC", "SI"};
    if (std::find(std::begin(known), std::end(known), type) == std::end(known))
        throw fault(line, "bound type " + quoted(typeText) + " on column " + quoted(columnName) +
                              " is none of UP, LO, FX, FR, MI, PL, BV, LI, UI, SC, SI");
    if (!usesSet(boundSet_, set, "BOUNDS", line)) return;
    Column& c = columns_[column(columnName, line)];
    const bool integerType = type == "BV" || type == "LI" || type == "UI" || type == "SI";
    const bool semicontinuous = type == "SC" || type == "SI";
    if ((integerType || semicontinuous) && !options_.relaxIntegers)
        refuseInteger(c, std::string(integerType ? "integer" : "semi-continuous") + " (bound type " + type + ")", line);
    const bool needsValue = !(type == "FR" || type == "MI" || type == "PL" || type == "BV" || semicontinuous);
    if (needsValue && !value) throw fault(line, "bound " + type + " on " + quoted(columnName) + " needs a value");
    if (value && std::isnan(*value)) throw fault(line, "bound " + type + " on " + quoted(columnName) + " is not a number");
    if (integerType || semicontinuous) {
        if (!c.integer && !c.semicontinuous && relaxedColumns_++ == 0) firstRelaxedLine_ = line;
        (integerType ? c.integer : c.semicontinuous) = true;
    }
    c.anyBound = true;
    c.boundLine = line;
    const bool setsLower = type != "UP" && type != "UI" && type != "PL" && !semicontinuous;
    const bool setsUpper = type == "UP" || type == "UI" || type == "FX" || type == "FR" || type == "PL" ||
                           type == "BV" || semicontinuous;
    if (setsLower) c.lowerLine = line;
    if (setsUpper) c.upperLine = line;
    if (type == "UP" || type == "UI" || (semicontinuous && value && *value != 0.0)) {
        c.ub = *value;
        // The established readers' rule: an upper bound below the default
        // lower bound 0 makes the column unbounded below.
        if (*value < 0.0 && !c.lowerGiven) {
            c.lb = -HUGE_VAL;
            c.lowerLine = line;
            warn(line, "UP bound " + number(*value) + " on " + quoted(columnName) +
                           " with no LO bound: the lower bound becomes -inf");
        }
    } else if (type == "LO" || type == "LI") {
        c.lb = *value;
        c.lowerGiven = true;
    } else if (type == "FX") {
        c.lb = c.ub = *value;
        c.lowerGiven = true;
    } else if (type == "FR") {
        c.lb = -HUGE_VAL;
        c.ub = HUGE_VAL;
        c.lowerGiven = true;
    } else if (type == "MI") {
        c.lb = -HUGE_VAL;
        c.lowerGiven = true;
    } else if (type == "PL") {
        c.ub = HUGE_VAL;
    } else if (type == "BV") {
        c.lb = 0.0;
        c.ub = 1.0;
        c.lowerGiven = true;
    }
}

void Model::addHessian(std::string_view column1, std::string_view column2, double value, int line) {
    const std::int64_t i = column(column1, line), j = column(column2, line);
    if (!(std::fabs(value) <= largestMagnitude))
        throw fault(line, "Hessian entry " + number(value) + " of (" + quoted(column1) + ", " + quoted(column2) + ")" +
                              beyondLargest(value));
    (hessianBothTriangles_ ? hessianBoth_ : hessianOne_).push_back({i, j, value, line});
}

// The entries in column-major order, repeats in the order given: by column
// first (a counting sort, stable), then by row within each column.
std::vector<Model::Entry> Model::sortedColumnMajor(const std::vector<Entry>& entries) {
    std::int64_t columns = 0;
    for (const Entry& e : entries) columns = std::max(columns, e.col + 1);
    std::vector<std::int64_t> start(static_cast<std::size_t>(columns) + 2, 0);
    for (const Entry& e : entries) ++start[e.col + 2];
    for (std::size_t j = 2; j < start.size(); ++j) start[j] += start[j - 1];
    std::vector<Entry> sorted(entries.size());
    for (const Entry& e : entries) sorted[start[e.col + 1]++] = e;
    auto byRow = [](const Entry& a, const Entry& b) { return a.row < b.row; };
    for (std::size_t j = 0; j + 1 < start.size(); ++j) {
        const auto begin = sorted.begin() + start[j], end = sorted.begin() + start[j + 1];
        if (!std::is_sorted(begin, end, byRow)) std::stable_sort(begin, end, byRow);
    }
    return sorted;
}

std::vector<Model::Entry> Model::summed(std::vector<Entry> entries, const char* what) {
    entries = sortedColumnMajor(entries);
    std::vector<Entry> out;
    out.reserve(entries.size());
    for (const Entry& e : entries) {
        if (!out.empty() && out.back().row == e.row && out.back().col == e.col) {
            out.back().value += e.value;
            lastDuplicateLine_ = e.line;
            if (duplicateWarnings_++ < maxDuplicateWarnings)
                warn(e.line, std::string("repeated ") + what + " entry (first at line " +
                                 std::to_string(out.back().line) + "): the values are summed");
            continue;
        }
        out.push_back(e);
    }
    return out;
}

void Model::startHessianSection(const std::string& keyword, bool bothTriangles, int line) {
    if (!firstHessianSection_.empty())
        warn(line, keyword + " after " + firstHessianSection_ + ": the two sections are summed into P");
    else
        firstHessianSection_ = keyword;
    hessianBothTriangles_ = bothTriangles;
}

// P's lower triangle (row >= col). One triangle: an entry (i, j) stands for
// (j, i) too, so the two orders of a pair are repeats. Both triangles: each
// off-diagonal pair must be given both ways with one value. A file with
// sections of both kinds gets the sum of the two.
std::vector<Model::Entry> Model::lowerHessian() {
    for (Entry& e : hessianOne_)
        if (e.row < e.col) std::swap(e.row, e.col);
    std::vector<Entry> lower = summed(std::move(hessianOne_), "Hessian");
    const std::vector<Entry> both = lowerOfBothTriangles();
    if (both.empty()) return lower;
    lower.insert(lower.end(), both.begin(), both.end());
    std::stable_sort(lower.begin(), lower.end(), columnMajor<Entry>);
    std::vector<Entry> sum;
    for (const Entry& e : lower) {
        if (!sum.empty() && sum.back().row == e.row && sum.back().col == e.col) {
            sum.back().value += e.value;
        } else {
            sum.push_back(e);
        }
    }
    return sum;
}

std::vector<Model::Entry> Model::lowerOfBothTriangles() {
    const std::vector<Entry> all = summed(std::move(hessianBoth_), "Hessian");
    std::vector<Entry> mirrored = all;
    for (Entry& e : mirrored) std::swap(e.row, e.col);
    std::sort(mirrored.begin(), mirrored.end(), columnMajor<Entry>);
    std::vector<Entry> lower;
    for (std::size_t k = 0; k < all.size(); ++k) {
        const Entry& e = all[k];
        const Entry& m = mirrored[k];  // the transpose, in the same order when P is symmetric
        const auto name = [&](std::int64_t col) { return quoted(columns_[col].name); };
        if (m.row != e.row || m.col != e.col) {
            // The smaller of the two is in one pattern only: given without its mirror.
            const bool givenIsE = columnMajor(e, m);
            const std::int64_t a = givenIsE ? e.row : m.col, b = givenIsE ? e.col : m.row;
            throw fault(givenIsE ? e.line : m.line, "QMATRIX holds (" + name(a) + ", " + name(b) + ") but not (" +
                                                        name(b) + ", " + name(a) + "): both triangles must be given");
        }
        if (std::fabs(e.value - m.value) > 1e-12 * std::max(std::fabs(e.value), std::fabs(m.value)))
            throw fault(std::max(e.line, m.line), "QMATRIX is not symmetric: (" + name(e.row) + ", " + name(e.col) +
                                                      ") is " + number(e.value) + " but (" + name(e.col) + ", " +
                                                      name(e.row) + ") is " + number(m.value));
        if (e.row >= e.col) lower.push_back(e);
    }
    return lower;
}

namespace {

std::string wrongSide(const std::string& what, const char* side, double value) {
    return what + " has " + side + " " + number(value) +
           ", an infinite bound on the wrong side (at or beyond 9e19 is no bound): no value meets it";
}

}  // namespace

void Model::checkColumnBounds(const Column& c) const {
    if (c.lb >= infiniteBound) throw fault(c.lowerLine, wrongSide("column " + quoted(c.name), "lower bound", c.lb));
    if (c.ub <= -infiniteBound) throw fault(c.upperLine, wrongSide("column " + quoted(c.name), "upper bound", c.ub));
}

void Model::checkRowSides(const Problem& p, const std::vector<int>& sideLine) const {
    for (std::int64_t i = 0; i < p.m; ++i) {
        if (p.l[i] >= infiniteBound) throw fault(sideLine[i], wrongSide("row " + quoted(rowNames_[i]), "lower side", p.l[i]));
        if (p.u[i] <= -infiniteBound)
            throw fault(sideLine[i], wrongSide("row " + quoted(rowNames_[i]), "upper side", p.u[i]));
    }
}

Problem Model::finish() {
    Problem p;
    p.name = name_;
    p.maximize = maximize_;
    p.n = static_cast<std::int64_t>(columns_.size());
    p.m = static_cast<std::int64_t>(rowNames_.size());
    p.q.assign(p.n, 0.0);
    std::vector<std::int64_t> ar, ac;
    std::vector<double> av;
    for (const Entry& e : summed(std::move(coefficients_), "COLUMNS")) {
        if (e.row < 0) {
            p.q[e.col] = e.value;
        } else {
            ar.push_back(e.row), ac.push_back(e.col), av.push_back(e.value);
        }
    }
    p.A = SparseMatrix::fromTriplets(p.m, p.n, ar, ac, av);

    std::vector<double> rhs(p.m, 0.0);
    std::vector<int> sideLine(p.m, 0);  // the last RHS or RANGES line of each row
    for (const Entry& e : summed(std::move(rhs_), "RHS")) {
        if (e.row < 0) {
            p.r = -e.value;
        } else {
            rhs[e.row] = e.value;
            sideLine[e.row] = e.line;
        }
    }
    p.l.resize(p.m);
    p.u.resize(p.m);
    for (std::int64_t i = 0; i < p.m; ++i) {
        const RowKind kind = rowKinds_[i];
        p.l[i] = kind == RowKind::less ? -HUGE_VAL : rhs[i];
        p.u[i] = kind == RowKind::greater ? HUGE_VAL : rhs[i];
    }
    for (const Entry& e : summed(std::move(ranges_), "RANGES")) {
        const std::int64_t i = e.row;
        const double b = rhs[i], range = e.value;
        sideLine[i] = std::max(sideLine[i], e.line);
        switch (rowKinds_[i]) {
            case RowKind::less: p.l[i] = b - std::fabs(range); break;
            case RowKind::greater: p.u[i] = b + std::fabs(range); break;
            default: (range >= 0.0 ? p.u[i] : p.l[i]) = b + range; break;
        }
    }
    checkRowSides(p, sideLine);

    p.lb.resize(p.n);
    p.ub.resize(p.n);
    for (std::int64_t j = 0; j < p.n; ++j) {
        Column& c = columns_[j];
        if (c.integer && !c.anyBound) c.ub = 1.0;  // the default bounds of a marked integer column
        if (c.semicontinuous) c.lb = std::min(c.lb, 0.0);
        checkColumnBounds(c);
        if (c.lb > c.ub)
            throw fault(c.boundLine, "column " + quoted(c.name) + " has lower bound " + number(c.lb) +
                                         " above its upper bound " + number(c.ub));
        p.lb[j] = c.lb;
        p.ub[j] = c.ub;
        p.variableNames.push_back(c.name);
    }
    if (relaxedColumns_ > 0)
        warn(firstRelaxedLine_, std::to_string(relaxedColumns_) +
                                    " integer or semi-continuous columns are relaxed to continuous ones");

    std::vector<std::int64_t> pr, pc;
    std::vector<double> pv;
    for (const Entry& e : lowerHessian()) pr.push_back(e.row), pc.push_back(e.col), pv.push_back(e.value);
    p.P = SparseMatrix::fromTriplets(p.n, p.n, pr, pc, pv);
    p.rowNames = std::move(rowNames_);
    if (duplicateWarnings_ > maxDuplicateWarnings)
        warn(lastDuplicateLine_, std::to_string(duplicateWarnings_ - maxDuplicateWarnings) +
                                     " more repeated entries are summed (the last here)");
    return p;
}

}  // namespace dorvqp::mps
