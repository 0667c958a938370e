// MPS and QPS files: lines into sections, sections into fields, fields into
// the Model. The layout is found by trying the free one first (any file
// without blanks in its names reads the same both ways) and the fixed one
// when that fails on a file that keeps the fixed layout's columns.
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "dorvqp/io.h"
#include "mps_fields.h"
#include "mps_model.h"
#include "whole_file.h"

namespace dorvqp {
namespace {

using mps::Fields;
using mps::Layout;
using mps::quoted;

struct Line {
    std::string_view text;
    int number;
};

enum class Section { none, name, objsense, rows, columns, rhs, ranges, bounds, quadratic, endata };

struct Header {
    const char* keyword;
    Section section;
};
constexpr Header headers[] = {{"NAME", Section::name},         {"OBJSENSE", Section::objsense},
                              {"ROWS", Section::rows},         {"COLUMNS", Section::columns},
                              {"RHS", Section::rhs},           {"RANGES", Section::ranges},
                              {"BOUNDS", Section::bounds},     {"QUADOBJ", Section::quadratic},
                              {"QSECTION", Section::quadratic}, {"QMATRIX", Section::quadratic},
                              {"ENDATA", Section::endata}};
// Sections of extended formats that name what the solver cannot represent.
constexpr Header unsupported[] = {{"SOS", Section::none},        {"QCMATRIX", Section::none},
                                  {"CSECTION", Section::none},   {"INDICATORS", Section::none},
                                  {"GENCONS", Section::none},    {"PWLOBJ", Section::none}};
constexpr const char* sectionOrder =
    "NAME, OBJSENSE, ROWS, COLUMNS, RHS, RANGES, BOUNDS, QUADOBJ or QSECTION or QMATRIX, ENDATA";

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// The significant lines: no comments ('*' in column 1), no blank lines.
std::vector<Line> significantLines(const std::string& text, const std::string& source) {
    std::vector<Line> lines;
    std::size_t start = 0;
    for (int number = 1; start < text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        for (char c : line)
            if (c == '\0' || (static_cast<unsigned char>(c) < 0x20 && c != '\t'))
                throw BadInput(source + ":" + std::to_string(number) + ": binary data: not an MPS file");
        if (line.empty() || line[0] == '*') continue;
        if (!mps::hasText(line)) continue;
        lines.push_back({line, number});
    }
    return lines;
}

class Parser {
public:
    Parser(const std::vector<Line>& lines, Layout layout, const std::string& source, const ReadOptions& options,
           std::vector<std::string>& warnings)
        : lines_(lines), layout_(layout), source_(source), model_(source, options, warnings) {}

    Problem run();

private:
    BadInput fault(int line, const std::string& what) const { return model_.fault(line, what); }
    void enter(const Line& line);
    void data(const Line& line);
    Fields fields(const Line& line) const;
    // of() names the row or column the value belongs to; it is called only
    // for a fault's message, which most lines never need.
    template <class Of>
    double value(std::string_view text, std::string_view what, const Of& of, int line) const;

    const std::vector<Line>& lines_;
    Layout layout_;
    const std::string& source_;
    mps::Model model_;
    Section section_ = Section::none;
    std::string sectionName_;
    bool sawRows_ = false, sawColumns_ = false, senseGiven_ = false;
    std::string hessianSections_;  // the keywords of P's sections so far
};

Problem Parser::run() {
    if (lines_.empty()) throw BadInput(source_ + ": empty file: not an MPS file");
    for (const Line& line : lines_) {
        if (!blank(line.text[0])) {
            enter(line);
            if (section_ == Section::endata) break;
        } else {
            data(line);
        }
    }
    if (section_ != Section::endata)
        throw fault(lines_.back().number, "the file ends without ENDATA (truncated?)");
    return model_.finish();
}

void Parser::enter(const Line& line) {
    const mps::Tokens words = mps::tokens(line.text);
    const std::string keyword = upper(words[0]);
    const Header* header = nullptr;
    for (const Header& h : headers)
        if (keyword == h.keyword) header = &h;
    if (!header) {
        for (const Header& h : unsupported)
            if (keyword == h.keyword) throw fault(line.number, "section " + keyword + " is not supported");
        if (section_ == Section::none)
            throw fault(line.number, "not an MPS file: '" + std::string(words[0]) + "' where NAME or ROWS should begin");
        throw fault(line.number, "unknown section '" + std::string(words[0]) + "'");
    }
    if (section_ == Section::objsense && !senseGiven_) throw fault(line.number, "OBJSENSE gives no MIN or MAX");
    // P's sections, each once, may follow one another: their entries are summed.
    const bool anotherHessianSection = header->section == Section::quadratic && section_ == Section::quadratic &&
                                       hessianSections_.find(keyword + " ") == std::string::npos;
    if (header->section == section_ && !anotherHessianSection)
        throw fault(line.number, "a second " + keyword + " section");
    if (header->section < section_)
        throw fault(line.number, "section " + keyword + " after " + sectionName_ + ": the order is " + sectionOrder);
    for (const auto& [needed, seen, neededName] :
         {std::tuple{Section::rows, sawRows_, "ROWS"}, std::tuple{Section::columns, sawColumns_, "COLUMNS"}})
        if (header->section > needed && !seen)
            throw fault(line.number, keyword + " before " + neededName + ": " + neededName +
                                         " is missing or out of order (the order is " + sectionOrder + ")");
    section_ = header->section;
    sectionName_ = keyword;
    sawRows_ |= section_ == Section::rows;
    sawColumns_ |= section_ == Section::columns;
    if (section_ == Section::name && words.size() > 1) model_.setName(std::string(words[1]));
    if (section_ == Section::objsense && words.size() > 1) data({words[1], line.number});
    if (section_ == Section::quadratic) {
        hessianSections_ += keyword + " ";
        model_.startHessianSection(keyword, keyword == "QMATRIX", line.number);
        if (keyword == "QSECTION" && words.size() > 1 && !model_.isObjective(words[1]))
            throw fault(line.number, "QSECTION of row '" + std::string(words[1]) +
                                         "': quadratic constraints are not supported");
    }
}

// The free layout's tokens in the fixed layout's places, by section.
Fields Parser::fields(const Line& line) const {
    if (layout_ == Layout::fixed) return mps::fixedFields(line.text);
    const mps::Tokens t = mps::tokens(line.text);
    Fields f;
    const std::size_t n = t.size();
    auto place = [&](std::size_t first, std::size_t most) {
        if (n > most) throw fault(line.number, std::to_string(n) + " fields are too many for a " + sectionName_ + " line");
        for (std::size_t k = 0; k < n; ++k) f[first + k] = t[k];
    };
    switch (section_) {
        case Section::rows: place(0, 2); break;
        case Section::columns:
            if (n == 3 && t[1] == "'MARKER'") {
                f[1] = t[0], f[2] = t[1], f[4] = t[2];
            } else {
                place(1, 5);
            }
            break;
        case Section::rhs:
        case Section::ranges: place(n % 2 == 1 ? 1 : 2, 5); break;  // the set's name may be left out
        case Section::bounds:
            if (n == 3 && mps::parseNumber(t[2])) {  // no set name: type, column, value
                f[0] = t[0], f[2] = t[1], f[3] = t[2];
            } else if (n == 2) {
                f[0] = t[0], f[2] = t[1];
            } else {
                place(0, 4);
            }
            break;
        case Section::quadratic: place(1, 3); break;
        default: place(0, 1); break;
    }
    return f;
}

template <class Of>
double Parser::value(std::string_view text, std::string_view what, const Of& of, int line) const {
    if (text.empty()) throw fault(line, "missing " + std::string(what) + " " + of());
    const std::optional<double> v = mps::parseNumber(text);
    if (!v) throw fault(line, std::string(what) + " '" + std::string(text) + "' " + of() + " is not a number");
    return *v;
}

void Parser::data(const Line& line) {
    const int at = line.number;
    if (section_ == Section::none) throw fault(at, "not an MPS file: data before the first section");
    if (section_ == Section::objsense) {
        const std::string sense = upper(mps::tokens(line.text)[0]);
        if (senseGiven_) throw fault(at, "OBJSENSE gives more than one sense");
        if (sense != "MIN" && sense != "MAX" && sense != "MINIMIZE" && sense != "MAXIMIZE")
            throw fault(at, "objective sense '" + sense + "' is neither MIN nor MAX");
        model_.setMaximize(sense[1] == 'A');
        senseGiven_ = true;
        return;
    }
    if (section_ == Section::name) throw fault(at, "a data line in NAME");
    const Fields f = fields(line);
    switch (section_) {
        case Section::rows: model_.addRow(f[0], f[1], at); break;
        case Section::columns:
            if (f[2] == "'MARKER'") {
                if (f[4] != "'INTORG'" && f[4] != "'INTEND'")
                    throw fault(at, "marker '" + std::string(f[4]) + "' is neither 'INTORG' nor 'INTEND'");
                model_.setIntegerMarker(f[4] == "'INTORG'");
                break;
            }
            if (f[2].empty() && !f[3].empty()) throw fault(at, "a coefficient without a row");
            for (std::size_t k : {2, 4}) {
                if (k == 4 && f[k].empty()) break;
                const auto of = [&] { return "of column " + quoted(f[1]) + " in row " + quoted(f[k]); };
                model_.addCoefficient(f[1], f[k], f[k].empty() ? 0.0 : value(f[k + 1], "coefficient", of, at), at);
            }
            break;
        case Section::rhs:
        case Section::ranges: {
            const bool rhs = section_ == Section::rhs;
            for (std::size_t k : {2, 4}) {
                if (f[k].empty() && k == 4) break;
                if (f[k].empty()) throw fault(at, std::string("a ") + (rhs ? "RHS" : "RANGES") + " line without a row");
                const double v =
                    value(f[k + 1], rhs ? "right-hand side" : "range", [&] { return "of row " + quoted(f[k]); }, at);
                rhs ? model_.addRhs(f[1], f[k], v, at) : model_.addRange(f[1], f[k], v, at);
            }
            break;
        }
        case Section::bounds: {
            if (f[2].empty()) throw fault(at, "a bound needs a type, a column and (mostly) a value");
            std::optional<double> v;
            if (!f[3].empty())
                v = value(f[3], std::string(f[0]) + " bound", [&] { return "of column " + quoted(f[2]); }, at);
            model_.addBound(f[0], f[1], f[2], v, at);
            break;
        }
        case Section::quadratic:
            if (f[2].empty()) throw fault(at, "a Hessian entry needs two columns and a value");
            model_.addHessian(
                f[1], f[2],
                value(f[3], "Hessian entry", [&] { return "of (" + quoted(f[1]) + ", " + quoted(f[2]) + ")"; }, at),
                at);
            break;
        default: break;
    }
}

bool fitsFixedLayout(const std::vector<Line>& lines) {
    for (const Line& line : lines)
        if (blank(line.text[0]) && !mps::fitsFixedGrid(line.text)) return false;
    return true;
}

std::string stem(const std::string& path) {
    std::filesystem::path p(path);
    if (p.extension() == ".gz") p = p.stem();
    return p.stem().string();
}

}  // namespace

Problem parseMps(const std::string& text, const std::string& source, const ReadOptions& options) {
    const std::vector<Line> lines = significantLines(text, source);
    std::vector<std::string> warnings;
    Problem problem;
    try {
        problem = Parser(lines, Layout::free, source, options, warnings).run();
    } catch (const BadInput&) {
        if (!fitsFixedLayout(lines)) throw;
        warnings.clear();
        problem = Parser(lines, Layout::fixed, source, options, warnings).run();
    }
    if (problem.name.empty()) problem.name = stem(source);
    validate(problem);
    if (options.warning)
        for (const std::string& w : warnings) options.warning(w);
    return problem;
}

Problem readMps(const std::string& path, const ReadOptions& options) {
    return parseMps(readWholeFile(path), path == standardInputPath ? "stdin" : path, options);
}

}  // namespace dorvqp
