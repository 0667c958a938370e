// The MPS/QPS reader: each rule of the format on a small text, each fault
// with the line it names, compressed files, and every file of
// ../shared/data/mps with the outcome its expected.txt gives.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dorvqp/dorvqp.h"
#include "mps_text.h"
#include "testdata.h"

namespace {

namespace fs = std::filesystem;
using dorvqp::Problem;
using dorvqptest::Dense;
using dorvqptest::fixedLine;

constexpr double inf = HUGE_VAL;

struct Read {
    Problem problem;
    std::vector<std::string> warnings;
};

Read read(const std::string& text, bool relaxIntegers = false) {
    Read r;
    dorvqp::ReadOptions options;
    options.relaxIntegers = relaxIntegers;
    options.warning = [&](const std::string& w) { r.warnings.push_back(w); };
    r.problem = dorvqp::parseMps(text, "t.mps", options);
    return r;
}

// ROWS of the small LP most rules are shown on: min x - 2y, three rows.
const std::string rows = "NAME lp\nROWS\n N obj\n E e1\n L l1\n G g1\n";
const std::string columns = "COLUMNS\n x obj 1 e1 1\n x l1 2\n y obj -2 g1 3\n y e1 1\n";
const std::string rhs = "RHS\n rhs e1 4 l1 5\n rhs g1 -6\n";
const std::string lp = rows + columns + rhs;

struct Rule {
    const char* name;
    std::string text;
    std::vector<double> l = {}, u = {}, lb = {}, ub = {};  // empty: those of the plain LP
    double r = 0.0;
    bool maximize = false;
    Dense P = {};              // empty: none
    std::string warning = {};  // a part of the one warning expected, empty for none
    bool relaxIntegers = false;
};

std::vector<Rule> rules() {
    return {
        {"free layout", lp + "ENDATA\n"},
        {"comments, blank lines, CRLF and lower-case sections",
         "* a comment\n\nNAME lp\r\nrows\r\n N obj\r\n E e1\r\n L l1\r\n G g1\r\n" + columns + rhs + "endata\r\n"},
        {"RHS without a set name", rows + columns + "RHS\n e1 4 l1 5\n g1 -6\nENDATA\n"},
        {"OBJSENSE on its own line", "NAME lp\nOBJSENSE\n    MAX\n" + lp.substr(8) + "ENDATA\n", {}, {}, {}, {}, 0.0, true},
        {"OBJSENSE on the header line", "NAME lp\nOBJSENSE MAXIMIZE\n" + lp.substr(8) + "ENDATA\n", {}, {}, {}, {}, 0.0,
         true},
        {"OBJSENSE MIN", "NAME lp\nOBJSENSE\n MIN\n" + lp.substr(8) + "ENDATA\n"},
        {"RHS on the objective row is minus the constant", lp + " rhs obj 7.5\nENDATA\n", {}, {}, {}, {}, -7.5},
        {"RANGES sign rules", lp + "RANGES\n rng e1 -3 l1 -2\n rng g1 2\nENDATA\n", {1, 3, -6}, {4, 5, -4}},
        {"RANGES on an equality widens upwards when positive", lp + "RANGES\n rng e1 3\nENDATA\n", {4, -inf, -6},
         {7, 5, inf}},
        {"D exponents", rows + "COLUMNS\n x obj 1D0 e1 0.1d1\n x l1 2.D0\n y obj -2 g1 .3D+1\n y e1 1\n" + rhs + "ENDATA\n"},
        {"bounds UP LO", lp + "BOUNDS\n UP b x 4\n LO b y -1\nENDATA\n", {}, {}, {0, -1}, {4, inf}},
        {"bounds FX FR", lp + "BOUNDS\n FX b x 2\n FR b y\nENDATA\n", {}, {}, {2, -inf}, {2, inf}},
        {"bounds MI PL", lp + "BOUNDS\n MI b x\n UP b x 3\n UP b y 1\n PL b y\nENDATA\n", {}, {}, {-inf, 0}, {3, inf}},
        {"bounds without a set name, infinite values",
         lp + "BOUNDS\n LO x -Inf\n UP x 2\n LO y 1\n UP y infinity\nENDATA\n", {}, {}, {-inf, 1}, {2, inf}},
        {"UP below zero without LO lowers the lower bound", lp + "BOUNDS\n UP b x -1\nENDATA\n", {}, {}, {-inf, 0},
         {-1, inf}, 0.0, false, {}, "lower bound becomes -inf"},
        {"UP below zero after a LO keeps it", lp + "BOUNDS\n LO b x -5\n UP b x -1\nENDATA\n", {}, {}, {-5, 0},
         {-1, inf}},
        {"a second bound set is ignored", lp + "BOUNDS\n UP b x 4\n UP other y 1\nENDATA\n", {}, {}, {0, 0},
         {4, inf}, 0.0, false, {}, "BOUNDS set 'other' is ignored"},
        {"a second RHS set is ignored", lp + " other e1 9\nENDATA\n", {}, {}, {}, {}, 0.0, false, {},
         "RHS set 'other' is ignored"},
        {"duplicate coefficients are summed",
         rows + "COLUMNS\n x obj 1 e1 0.25\n x l1 2 e1 0.75\n y obj -2 g1 3\n y e1 1\n" + rhs + "ENDATA\n", {}, {}, {},
         {}, 0.0, false, {}, "repeated COLUMNS entry"},
        {"a further N row is dropped with its entries",
         "NAME lp\nROWS\n N obj\n E e1\n N other\n L l1\n G g1\n" + columns + " y other 5\n" + rhs +
             " rhs other 1\nENDATA\n",
         {}, {}, {}, {}, 0.0, false, {}, "further N row: dropped"},
        {"QUADOBJ holds one triangle", lp + "QUADOBJ\n x x 2\n y x 1\n y y 4\nENDATA\n", {}, {}, {}, {}, 0.0, false,
         {{2, 1}, {1, 4}}},
        {"QSECTION of the objective", lp + "QSECTION obj\n x x 2\n x y 1\n y y 4\nENDATA\n", {}, {}, {}, {}, 0.0, false,
         {{2, 1}, {1, 4}}},
        {"QMATRIX holds both triangles", lp + "QMATRIX\n x x 2\n x y 1\n y x 1\n y y 4\nENDATA\n", {}, {}, {}, {}, 0.0,
         false, {{2, 1}, {1, 4}}},
        {"QUADOBJ and QMATRIX are summed", lp + "QUADOBJ\n x x 2\n y x 1\nQMATRIX\n x y 1\n y x 1\n y y 4\nENDATA\n", {},
         {}, {}, {}, 0.0, false, {{2, 2}, {2, 4}}, "QMATRIX after QUADOBJ: the two sections are summed into P"},
        {"QUADOBJ with both orders of a pair sums them", lp + "QUADOBJ\n x y 1\n y x 1\nENDATA\n", {}, {}, {}, {}, 0.0,
         false, {{0, 2}, {2, 0}}, "repeated Hessian entry"},
        {"relaxed integer markers: [0, 1] without bounds, else the bounds",
         rows + "COLUMNS\n M1 'MARKER' 'INTORG'\n x obj 1 e1 1\n x l1 2\n y obj -2 g1 3\n y e1 1\n M2 'MARKER' 'INTEND'\n" +
             rhs + "BOUNDS\n UP b y 7\nENDATA\n",
         {}, {}, {0, 0}, {1, 7}, 0.0, false, {}, "2 integer or semi-continuous columns are relaxed", true},
        {"relaxed BV and LI", lp + "BOUNDS\n BV b x\n LI b y -2\nENDATA\n", {}, {}, {0, -2}, {1, inf}, 0.0, false, {},
         "2 integer or semi-continuous columns are relaxed", true},
        {"relaxed UI and SC", lp + "BOUNDS\n UI b x 3\n LO b y 2\n SC b y 5\nENDATA\n", {}, {}, {0, 0}, {3, 5}, 0.0,
         false, {}, "2 integer or semi-continuous columns are relaxed", true},
    };
}

void PrintTo(const Rule& rule, std::ostream* out) { *out << rule.name; }

class MpsRule : public ::testing::TestWithParam<Rule> {};

TEST_P(MpsRule, ReadsAsTheFormatSays) {
    const Rule& rule = GetParam();
    const Read got = read(rule.text, rule.relaxIntegers);
    const Problem& p = got.problem;
    ASSERT_EQ(p.n, 2);
    ASSERT_EQ(p.m, 3);
    EXPECT_EQ(p.variableNames, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(p.rowNames, (std::vector<std::string>{"e1", "l1", "g1"}));
    EXPECT_EQ(p.name, "lp");
    EXPECT_EQ(dorvqptest::dense(p.A), (Dense{{1, 1}, {2, 0}, {0, 3}}));
    EXPECT_EQ(p.q, (std::vector<double>{1, -2}));
    EXPECT_EQ(p.l, rule.l.empty() ? (std::vector<double>{4, -inf, -6}) : rule.l);
    EXPECT_EQ(p.u, rule.u.empty() ? (std::vector<double>{4, 5, inf}) : rule.u);
    EXPECT_EQ(p.lb, rule.lb.empty() ? (std::vector<double>{0, 0}) : rule.lb);
    EXPECT_EQ(p.ub, rule.ub.empty() ? (std::vector<double>{inf, inf}) : rule.ub);
    EXPECT_EQ(p.r, rule.r);
    EXPECT_EQ(p.maximize, rule.maximize);
    EXPECT_EQ(dorvqptest::denseSymmetric(p.P), rule.P.empty() ? (Dense{{0, 0}, {0, 0}}) : rule.P);
    if (rule.warning.empty()) {
        EXPECT_TRUE(got.warnings.empty()) << got.warnings.front();
    } else {
        ASSERT_EQ(got.warnings.size(), 1u);
        EXPECT_NE(got.warnings[0].find(rule.warning), std::string::npos) << got.warnings[0];
        EXPECT_EQ(got.warnings[0].rfind("t.mps:", 0), 0u) << got.warnings[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, MpsRule, ::testing::ValuesIn(rules()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A number is the double nearest to its decimal text, as strtod reads it:
// at the ends of the range (subnormal, below the smallest, the largest: an
// upper bound may be that large) and with more digits than a double holds; a
// value beyond the range is infinite, which a side may not be.
TEST(MpsNumbers, ReadAsStrtodReadsThem) {
    for (const char* text : {"+5", "-0.1", "0.1", "3.", ".3", "1e-320", "4.9e-324", "1e-400", "2.2250738585072011e-308",
                             "1.7976931348623157e308", "123456789012345678901234567890", "0.30000000000000004441",
                             "9007199254740993", "1.00000000000000011102230246251565404236316680908203125"}) {
        SCOPED_TRACE(text);
        const Problem p = read(lp + "BOUNDS\n UP b x " + text + "\nENDATA\n").problem;
        EXPECT_EQ(p.ub[0], std::strtod(text, nullptr));
    }
    try {
        read(rows + columns + "RHS\n rhs e1 1e400\nENDATA\n");
        FAIL() << "read a right-hand side beyond the range of double";
    } catch (const dorvqp::BadInput& e) {
        EXPECT_NE(std::string(e.what()).find("right-hand side inf of row 'e1' is not finite"), std::string::npos)
            << e.what();
    }
}

// The fixed layout: names with blanks, fields by column, the set name blank.
TEST(MpsFixedLayout, NamesMayHoldBlanks) {
    const std::string text = "NAME          fixed one\nROWS\n" + fixedLine({"N", "COST"}) + fixedLine({"L", "LIM 1"}) +
                             fixedLine({"G", "LIM 2"}) + "COLUMNS\n" +
                             fixedLine({"", "X ONE", "COST", "1.0", "LIM 1", "1.0"}) +
                             fixedLine({"", "X ONE", "LIM 2", "1.0"}) +
                             fixedLine({"", "Y TWO", "COST", "4.0", "LIM 1", "1.0"}) + "RHS\n" +
                             fixedLine({"", "", "LIM 1", "5.0", "LIM 2", "10.0"}) + "BOUNDS\n" +
                             fixedLine({"UP", "BND", "X ONE", "-4.0"}) + fixedLine({"LO", "BND", "Y TWO", "-1D0"}) +
                             "ENDATA\n";
    const Read got = read(text);
    const Problem& p = got.problem;
    EXPECT_EQ(p.name, "fixed");
    EXPECT_EQ(p.variableNames, (std::vector<std::string>{"X ONE", "Y TWO"}));
    EXPECT_EQ(p.rowNames, (std::vector<std::string>{"LIM 1", "LIM 2"}));
    EXPECT_EQ(dorvqptest::dense(p.A), (Dense{{1, 1}, {1, 0}}));
    EXPECT_EQ(p.q, (std::vector<double>{1, 4}));
    EXPECT_EQ(p.l, (std::vector<double>{-inf, 10}));
    EXPECT_EQ(p.u, (std::vector<double>{5, inf}));
    EXPECT_EQ(p.lb, (std::vector<double>{-inf, -1}));
    EXPECT_EQ(p.ub, (std::vector<double>{-4, inf}));
    ASSERT_EQ(got.warnings.size(), 1u);  // the negative UP, reported once: by the reading that succeeded
}

struct Fault {
    const char* name;
    std::string text;
    int line;          // the line the message names, 0 for none
    const char* says;  // a part of the message
    bool relaxIntegers = false;
};

std::vector<Fault> faults() {
    const std::string head = rows + columns;
    return {
        {"empty file", "", 0, "empty file"},
        {"comments only", "* nothing\n*\n", 0, "empty file"},
        {"not MPS", "hello world\n", 1, "not an MPS file"},
        {"data before any section", " x obj 1\n", 1, "not an MPS file"},
        {"binary data", std::string("NAME x\nRO\0WS\n", 13), 2, "binary data"},
        {"NaN coefficient", rows + "COLUMNS\n x obj nan\n", 8, "coefficient 'nan' of column 'x' in row 'obj' is not a number"},
        {"NaN in a line's second entry", rows + "COLUMNS\n x obj 1 e1 nan\n", 8, "of column 'x' in row 'e1' is not"},
        {"junk after a number", rows + "COLUMNS\n x obj 1.5x\n", 8, "'1.5x' of column 'x' in row 'obj' is not a number"},
        {"hexadecimal", rows + "COLUMNS\n x obj 0x10\n", 8, "is not a number"},
        {"infinite coefficient", rows + "COLUMNS\n x obj inf\n", 8, "coefficient inf of column 'x' in row 'obj' is not finite"},
        {"NaN bound", head + "BOUNDS\n UP b x NaN\nENDATA\n", 13, "UP bound 'NaN' of column 'x' is not a number"},
        {"missing value", rows + "COLUMNS\n x obj\n", 8, "missing coefficient of column 'x' in row 'obj'"},
        {"coefficient too large", rows + "COLUMNS\n x obj 1 e1 -1e200\n", 8,
         "coefficient -1e+200 of column 'x' in row 'e1' is beyond the largest magnitude the solver takes (1e150)"},
        {"Hessian entry too large", head + "QUADOBJ\n x x 1e151\n", 13, "of ('x', 'x') is beyond the largest magnitude"},
        {"infinite right-hand side", head + "RHS\n rhs e1 inf\n", 13, "right-hand side inf of row 'e1' is not finite"},
        {"NaN range", head + "RANGES\n rng l1 nan\n", 13, "range 'nan' of row 'l1' is not a number"},
        {"infinite Hessian entry", head + "QUADOBJ\n x y -inf\n", 13, "Hessian entry -inf of ('x', 'y') is not finite"},
        // An infinite bound on the wrong side, which no value meets, named
        // with the line that set it (validate's message named neither).
        {"infinite lower bound", head + "BOUNDS\n LO b x 1e30\nENDATA\n", 13,
         "column 'x' has lower bound 1e+30, an infinite bound on the wrong side"},
        {"fixed at infinity", head + "BOUNDS\n UP b x 4\n FX b y 1e20\nENDATA\n", 14, "column 'y' has lower bound 1e+20"},
        {"infinite upper bound", head + "BOUNDS\n LO b y -5\n UP b y -1e30\nENDATA\n", 14,
         "column 'y' has upper bound -1e+30"},
        {"G row at infinity", head + "RHS\n rhs e1 4\n rhs g1 1e30\nENDATA\n", 14, "row 'g1' has lower side 1e+30"},
        {"L row at minus infinity", head + "RHS\n rhs l1 -1e30\nENDATA\n", 13, "row 'l1' has upper side -1e+30"},
        {"E row at infinity", head + "RHS\n rhs e1 1e30\nENDATA\n", 13, "row 'e1' has lower side 1e+30"},
        {"undeclared row in COLUMNS", rows + "COLUMNS\n x nowhere 1\n", 8, "row 'nowhere' is not declared"},
        {"undeclared row in RHS", head + "RHS\n rhs nowhere 1\n", 13, "row 'nowhere' is not declared"},
        {"undeclared row in RANGES", head + "RANGES\n rng nowhere 1\n", 13, "row 'nowhere' is not declared"},
        {"undeclared column in BOUNDS", head + "BOUNDS\n UP b z 1\n", 13, "column 'z' is not declared"},
        {"undeclared column in QUADOBJ", head + "QUADOBJ\n x z 1\n", 13, "column 'z' is not declared"},
        {"row declared twice", "ROWS\n N obj\n E e1\n L e1\n", 4, "declared twice"},
        {"unknown row type", "ROWS\n N obj\n X e1\n", 3, "row type 'X'"},
        {"unknown bound type", head + "BOUNDS\n XX b x 1\n", 13, "bound type 'XX'"},
        {"bound without its value", head + "BOUNDS\n UP b x\n", 13, "needs a value"},
        {"too many fields", rows + "COLUMNS\n x obj 1 e1 1 l1 1\n", 8, "too many"},
        {"unknown section", head + "FOO\n", 12, "unknown section 'FOO'"},
        {"unsupported section", head + "SOS\n", 12, "SOS is not supported"},
        {"RHS after BOUNDS", head + "BOUNDS\nRHS\n", 13, "section RHS after BOUNDS"},
        {"a section twice", head + "RHS\nRHS\n", 13, "a second RHS section"},
        {"COLUMNS before ROWS", "NAME x\nCOLUMNS\n", 2, "before ROWS"},
        {"no COLUMNS", "NAME x\nROWS\n N obj\nENDATA\n", 4, "before COLUMNS"},
        {"no ENDATA: truncated", lp, 14, "without ENDATA"},
        {"OBJSENSE without a sense", "NAME x\nOBJSENSE\nROWS\n", 3, "gives no MIN or MAX"},
        {"OBJSENSE of another kind", "NAME x\nOBJSENSE\n UP\n", 3, "neither MIN nor MAX"},
        {"lower bound above upper", head + "BOUNDS\n LO b x 3\n UP b x 2\nENDATA\n", 14, "above its upper bound"},
        {"QMATRIX asymmetric pair", head + "QMATRIX\n x y 1\n y x 2\nENDATA\n", 14, "QMATRIX is not symmetric"},
        {"QMATRIX one triangle only", head + "QMATRIX\n x x 1\n y x 2\nENDATA\n", 14, "but not ('x', 'y')"},
        {"QSECTION of a constraint row", head + "QSECTION e1\n", 12, "quadratic constraints"},
        {"a second QUADOBJ section", head + "QUADOBJ\n x x 1\nQMATRIX\n x x 1\nQUADOBJ\n", 16, "a second QUADOBJ section"},
        {"integer marker", rows + "COLUMNS\n x obj 1\n M 'MARKER' 'INTORG'\n y obj 1\n", 10,
         "column 'y' is integer"},
        {"unknown marker", rows + "COLUMNS\n M 'MARKER' 'INTXX'\n", 8, "neither 'INTORG' nor 'INTEND'"},
        {"binary bound", head + "BOUNDS\n UP b x 1\n BV b y\n", 14, "column 'y' is integer (bound type BV)"},
        {"integer bounds", head + "BOUNDS\n LI b y 1\n", 13, "column 'y' is integer (bound type LI)"},
        {"semi-continuous bound", head + "BOUNDS\n SC b x 4\n", 13, "column 'x' is semi-continuous"},
        {"semi-integer bound", head + "BOUNDS\n SI b x 4\n", 13, "column 'x' is integer (bound type SI)"},
        // A blank in a name calls for the fixed layout, but a number running
        // past its field would be cut there: the file is refused instead.
        {"fixed layout overrun", "ROWS\n" + fixedLine({"N", "COST"}) + fixedLine({"L", "LIM 1"}) + "COLUMNS\n" +
                                     fixedLine({"", "X", "COST", "1", "LIM 1", "1.2345678901234"}),
         3, "too many"},
        // Relaxing integers does not excuse other faults.
        {"relaxed, then an undeclared column", head + "BOUNDS\n BV b x\n UP b z 1\n", 14, "column 'z'", true},
    };
}

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class MpsFault : public ::testing::TestWithParam<Fault> {};

TEST_P(MpsFault, IsRefusedNamingTheLine) {
    const Fault& fault = GetParam();
    try {
        read(fault.text, fault.relaxIntegers);
        FAIL() << "read without complaint";
    } catch (const dorvqp::BadInput& e) {
        const std::string text = e.what();
        const std::string where = fault.line > 0 ? "t.mps:" + std::to_string(fault.line) + ": " : "t.mps: ";
        EXPECT_EQ(text.rfind(where, 0), 0u) << text;
        EXPECT_NE(text.find(fault.says), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, MpsFault, ::testing::ValuesIn(faults()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

class MpsFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("dorvqp-mps-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string gzip(const std::string& text, const std::string& name) const {
        const std::string path = (dir_ / name).string();
        gzFile out = gzopen(path.c_str(), "wb");
        gzwrite(out, text.data(), static_cast<unsigned>(text.size()));
        gzclose(out);
        return path;
    }
    std::string plain(const std::string& text, const std::string& name) const {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::path dir_;
};

TEST_F(MpsFile, CompressedReadsAsPlain) {
    const std::string text = lp + "QUADOBJ\n x x 2\nENDATA\n";
    const Problem fromPlain = dorvqp::readProblem(plain(text, "lp.qps"));
    const Problem fromGzip = dorvqp::readProblem(gzip(text, "lp.qps.gz"));
    dorvqptest::expectSameProblem(fromPlain, fromGzip);
    EXPECT_EQ(fromPlain.variableNames, fromGzip.variableNames);
    EXPECT_EQ(fromPlain.rowNames, fromGzip.rowNames);
    // The name of a file without NAME: its stem, without .gz.
    const Problem unnamed = dorvqp::readProblem(gzip(lp.substr(8) + "ENDATA\n", "unnamed.mps.gz"));
    EXPECT_EQ(unnamed.name, "unnamed");
}

TEST_F(MpsFile, DamagedCompressedFilesAreRefused) {
    std::string text = lp;
    for (int k = 0; k < 200; ++k) text += "* padding so that the compressed stream has a body\n";
    const std::string whole = contents(gzip(text + "ENDATA\n", "whole.mps.gz"));
    const std::string cut = plain(whole.substr(0, whole.size() / 2), "cut.mps.gz");
    EXPECT_THROW(
        {
            try {
                dorvqp::readProblem(cut);
            } catch (const dorvqp::BadInput& e) {
                EXPECT_NE(std::string(e.what()).find("cut.mps.gz: compressed data ends early"), std::string::npos)
                    << e.what();
                throw;
            }
        },
        dorvqp::BadInput);
    std::string flipped = whole;
    for (std::size_t k = 20; k < 40; ++k) flipped[k] = static_cast<char>(~flipped[k]);
    EXPECT_THROW(dorvqp::readProblem(plain(flipped, "flipped.mps.gz")), dorvqp::BadInput);
}

TEST_F(MpsFile, ReadProblemTellsDirectoriesFromFiles) {
    EXPECT_EQ(dorvqp::readProblem(dorvtest::projectDataDir() + "/qp/HS21").n, 2);
    EXPECT_EQ(dorvqp::readProblem(plain(lp + "ENDATA\n", "lp.txt")).m, 3);
    try {
        dorvqp::readProblem((dir_ / "absent.mps").string());
        FAIL() << "no error for a missing file";
    } catch (const dorvqp::BadInput& e) {
        EXPECT_NE(std::string(e.what()).find("absent.mps: no such file or directory"), std::string::npos) << e.what();
    }
}

// ../shared/data/mps: the refused files name their line; the others read,
// their sizes agree with the SIZE their NAME line gives (netlib counts the
// objective among the rows), the optimal ones up to 1200 columns solve to
// the expected objective (etamacro only once its repeat run keeps the cost
// at its size), and the infeasible ones end with a certificate that the check
// proves on the file's problem.
TEST(MpsSharedData, EveryFileHasItsExpectedOutcome) {
    if (!dorvtest::haveSharedData()) GTEST_SKIP() << "../shared/data is not present";
    const std::string dir = dorvtest::sharedDataDir() + "/mps/";
    std::ifstream expected(dir + "expected.txt");
    std::string line;
    int files = 0;
    while (std::getline(expected, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string file, status;
        double objective = 0.0;
        words >> file >> status >> objective;
        SCOPED_TRACE(file);
        ++files;
        if (status == "bad_input") {
            try {
                dorvqp::readMps(dir + file);
                ADD_FAILURE() << "read without complaint";
            } catch (const dorvqp::BadInput& e) {
                EXPECT_EQ(std::string(e.what()).rfind(dir + file + ":", 0), 0u) << e.what();
                EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(e.what()[dir.size() + file.size() + 1]))) << e.what();
            }
            continue;
        }
        const Problem p = dorvqp::readMps(dir + file);
        std::ifstream in(dir + file);
        std::string first;
        while (std::getline(in, first) && first.rfind("NAME", 0) != 0) {}
        long long n = 0, m = 0;
        const std::size_t size = first.find("SIZE:");
        if (size != std::string::npos && std::sscanf(first.c_str() + size, "SIZE: N=%lld, M=%lld", &n, &m) == 2) {
            EXPECT_EQ(p.n, n);
            EXPECT_EQ(p.m, m - 1);
        }
        if (status == "optimal" && p.n <= 1200) {
            dorvqp::Settings settings;
            const dorvqp::Result r = dorvqp::solve(p, settings);
            EXPECT_EQ(r.status, dorvqp::Status::optimal);
            EXPECT_NEAR(r.objective, objective, 1e-6 * std::max(1.0, std::fabs(objective)));
            const dorvqp::SolutionMeasures m = dorvqp::measureSolution(p, r.x, r.y, r.z);
            EXPECT_LE(m.primalResidual, settings.tolerance);
            EXPECT_LE(m.dualResidual, settings.tolerance);
            EXPECT_LE(m.signViolation, settings.tolerance);
        }
        if (status == "primal_infeasible") {
            const dorvqp::Settings settings;
            const dorvqp::Result r = dorvqp::solve(p, settings);
            EXPECT_EQ(r.status, dorvqp::Status::primal_infeasible);
            EXPECT_TRUE(dorvqp::checkPrimalInfeasibility(p, r.certificateY, r.certificateZ)
                            .proves(settings.infeasibilityTolerance));
        }
    }
    EXPECT_EQ(files, 24);
}

// flugpl's header gives its continuous relaxation's value.
TEST(MpsSharedData, RelaxedIntegersSolveTheRelaxation) {
    if (!dorvtest::haveSharedData()) GTEST_SKIP() << "../shared/data is not present";
    dorvqp::ReadOptions options;
    options.relaxIntegers = true;
    int warnings = 0;
    options.warning = [&](const std::string&) { ++warnings; };
    const Problem p = dorvqp::readMps(dorvtest::sharedDataDir() + "/mps/flugpl.mps", options);
    EXPECT_EQ(warnings, 1);
    const dorvqp::Result r = dorvqp::solve(p, dorvqp::Settings{});
    EXPECT_EQ(r.status, dorvqp::Status::optimal);
    EXPECT_NEAR(r.objective, 1167185.73, 0.01);
}

}  // namespace
