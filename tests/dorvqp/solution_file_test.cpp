// The solution file: what writeSolution writes reads back bit for bit
// (special values, certificates, every status), names land on their lines,
// results that do not fit the problem are refused before the file is touched,
// and faulty files give errors naming the file, the line and the fault.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "dorvqp/dorvqp.h"
#include "problem_builder.h"
#include "scratch_folder.h"

namespace {

using dorvqp::Result;
using dorvqp::Status;

constexpr double infinity = std::numeric_limits<double>::infinity();

using dorvqptest::slurp;

// Equal bit for bit: -0.0 differs from 0.0, NaN equals NaN of the same sign.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (std::isnan(a[k]) && std::isnan(b[k]) && std::signbit(a[k]) == std::signbit(b[k])) continue;
        if (std::memcmp(&a[k], &b[k], sizeof(double)) != 0) return false;
    }
    return true;
}

void expectSameResult(const Result& read, const Result& written) {
    EXPECT_EQ(read.status, written.status);
    EXPECT_TRUE(sameBits({read.objective, read.primalResidual, read.dualResidual, read.gap, read.seconds},
                         {written.objective, written.primalResidual, written.dualResidual, written.gap,
                          written.seconds}));
    EXPECT_EQ(read.iterations, written.iterations);
    EXPECT_TRUE(sameBits(read.x, written.x));
    EXPECT_TRUE(sameBits(read.y, written.y));
    EXPECT_TRUE(sameBits(read.z, written.z));
    EXPECT_TRUE(sameBits(read.certificateY, written.certificateY));
    EXPECT_TRUE(sameBits(read.certificateZ, written.certificateZ));
    EXPECT_TRUE(sameBits(read.direction, written.direction));
}

// Two variables, three rows; names as given.
dorvqp::Problem problem(std::vector<std::string> variableNames = {}, std::vector<std::string> rowNames = {}) {
    using dorvqptest::inf;
    dorvqp::Problem p = dorvqptest::makeProblem(2, {{0, 0, 1}, {1, 1, 1}}, {{0, 0, 1}, {1, 1, 1}, {2, 0, 1}},
                                                {1, -1}, {0, -inf, 1}, {inf, 4, 1});
    p.variableNames = std::move(variableNames);
    p.rowNames = std::move(rowNames);
    return p;
}

// Values a printer and a parser get wrong: extremes, subnormals, signed zero,
// infinities, NaN, and decimals that are not exact in binary.
const std::vector<double> awkward = {-0.0, 0.1, infinity, -infinity, std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                                     -std::numeric_limits<double>::max(), 1.0 / 3.0};

class SolutionFile : public dorvqptest::ScratchFolderTest {
protected:
    std::string path(const char* name = "solution.txt") const { return (scratch_ / name).string(); }
    Result roundTrip(const dorvqp::Problem& p, const Result& r) const {
        dorvqp::writeSolution(path(), p, r);
        return dorvqp::readSolution(path());
    }
};

TEST_F(SolutionFile, EveryStatusAndCertificateReadsBackBitForBit) {
    Result optimal;
    optimal.status = Status::optimal;
    optimal.objective = -99.96;
    optimal.primalResidual = std::numeric_limits<double>::denorm_min();
    optimal.dualResidual = 3.6890421679719927e-20;
    optimal.gap = infinity;
    optimal.iterations = 2147483647;
    optimal.seconds = 0.1;
    optimal.x = {awkward[0], awkward[1]};
    optimal.y = {awkward[2], awkward[3], awkward[4]};
    optimal.z = {awkward[5], awkward[6]};
    Result infeasible = optimal;
    infeasible.status = Status::primal_infeasible;
    infeasible.certificateY = {awkward[7], awkward[8], 0.0};
    infeasible.certificateZ = {-1e-300, 1e300};
    Result unbounded = optimal;
    unbounded.status = Status::dual_infeasible;
    unbounded.objective = -infinity;
    unbounded.direction = {1.0, -2.5e-17};
    Result failed;  // before the first iterate: no vectors at all
    failed.objective = std::numeric_limits<double>::quiet_NaN();
    for (const Result& r : {optimal, infeasible, unbounded, failed}) {
        SCOPED_TRACE(dorvqp::statusName(r.status));
        expectSameResult(roundTrip(problem(), r), r);
    }
    for (Status s : {Status::max_iterations, Status::time_limit, Status::interrupted, Status::numerical_error}) {
        Result r = optimal;
        r.status = s;
        EXPECT_EQ(roundTrip(problem(), r).status, s) << dorvqp::statusName(s);
    }
}

TEST_F(SolutionFile, NamesFollowTheirValuesAndDefaultsFillTheGaps) {
    Result r;
    r.status = Status::optimal;
    r.x = {1.5, 2};
    r.y = {0, -0.25, 3};
    r.z = {0, 0};
    // An empty row name and a short list fall back to r1.., a line break
    // inside a name must not start a line of its own.
    dorvqp::Problem p = problem({"flow in", "two\nlines"}, {"", "capacity"});
    p.name = "my\r\nproblem";
    expectSameResult(roundTrip(p, r), r);
    const std::string text = slurp(path());
    for (const char* line : {"\nproblem my  problem\n", "\nx 0 1.5 flow in\n", "\nx 1 2 two lines\n",
                             "\ny 0 0 r1\n", "\ny 1 -0.25 capacity\n", "\ny 2 3 r3\n", "\nz 1 0 two lines\n",
                             "\nvariables 2\nrows 3\n", "\nend\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

TEST_F(SolutionFile, ASolvedProblemReadsBackWithTheSameMeasures) {
    const dorvqp::Problem p = problem();
    dorvqp::Settings quiet;
    quiet.verbosity = 0;
    const Result solved = dorvqp::solve(p, quiet);
    ASSERT_EQ(solved.status, Status::optimal);
    const Result read = roundTrip(p, solved);
    expectSameResult(read, solved);
    const dorvqp::SolutionMeasures m = dorvqp::measureSolution(p, read.x, read.y, read.z);
    EXPECT_LE(m.dualResidual, 1e-9);
    EXPECT_LE(m.primalResidual, 1e-9);
    EXPECT_EQ(m.signViolation, 0.0);
}

TEST_F(SolutionFile, AResultThatDoesNotFitTheProblemLeavesTheFileAlone) {
    Result good;
    good.x = {1, 2};
    dorvqp::writeSolution(path(), problem(), good);
    const std::string before = slurp(path());
    struct Misfit {
        const char* what;
        std::vector<double> Result::*member;
        std::size_t size;
    };
    const Misfit misfits[] = {
        {"x of 3 entries", &Result::x, 3},           {"y of 2 entries", &Result::y, 2},
        {"z of 1 entries", &Result::z, 1},           {"farkas_y of 4", &Result::certificateY, 4},
        {"farkas_z of 3", &Result::certificateZ, 3}, {"ray of 1", &Result::direction, 1},
    };
    for (const Misfit& c : misfits) {
        Result r = good;
        (r.*c.member).assign(c.size, 0.0);
        try {
            dorvqp::writeSolution(path(), problem(), r);
            ADD_FAILURE() << c.what << " was written";
        } catch (const dorvqp::BadInput& e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
        EXPECT_EQ(slurp(path()), before) << c.what;
    }
    EXPECT_THROW(dorvqp::writeSolution((scratch_ / "no-such-folder" / "s.txt").string(), problem(), good),
                 dorvqp::BadInput);
}

struct BadFile {
    const char* name;
    const char* text;
    const char* message;  // part of what(), after "path:" (and the line number, where there is one)
};

TEST_F(SolutionFile, FaultyFilesNameTheLineAndTheFault) {
    const std::string good =
        "dorvqp-solution 1\nproblem test\nstatus optimal\nvariables 2\nrows 1\nx 0 1 a\nx 1 2 b\ny 0 3 r1\nend\n";
    const BadFile cases[] = {
        {"empty", "", ": empty solution file"},
        {"other format", "%%MatrixMarket matrix array real general\n", ":1: not a dorvqp solution file"},
        {"cut short", "dorvqp-solution 1\nproblem test\nstatus optimal\nvariables 2\nrows 1\nx 0 1\nx 1 2\ny 0 3\n",
         ": ends before its 'end' line"},
        {"cut inside a vector", "dorvqp-solution 1\nstatus optimal\nvariables 2\nrows 1\nx 0 1\nend\n",
         ": x has 1 of its 2 entries"},
        {"index skipped", "dorvqp-solution 1\nstatus optimal\nvariables 2\nrows 1\nx 1 1\n",
         ":5: expected x index 0 below 2, found '1'"},
        {"index past the end", "dorvqp-solution 1\nstatus optimal\nvariables 2\nrows 1\ny 0 1\ny 1 1\n",
         ":6: expected y index 1 below 1, found '1'"},
        {"index not a number", "dorvqp-solution 1\nstatus optimal\nvariables 2\nrows 1\nx one 1\n",
         ":5: expected x index 0"},
        {"value not a number", "dorvqp-solution 1\nstatus optimal\nvariables 2\nrows 1\nx 0 1,5\n",
         ":5: '1,5' is not a number"},
        {"value overflows", "dorvqp-solution 1\nstatus optimal\nvariables 2\nrows 1\nx 0 1e999\n",
         ":5: '1e999' is not a number"},
        {"value missing", "dorvqp-solution 1\nstatus optimal\nvariables 2\nrows 1\nx 0\n", ":5: x 0 has no value"},
        {"vector before sizes", "dorvqp-solution 1\nstatus optimal\nx 0 1\n",
         ":3: x comes before the 'variables' and 'rows' lines"},
        {"unknown key", "dorvqp-solution 1\nstatus optimal\nsolution 0 1\n", ":3: unknown line 'solution'"},
        {"unknown status", "dorvqp-solution 1\nstatus solved\n", ":2: unknown status 'solved'"},
        {"repeated key", "dorvqp-solution 1\nstatus optimal\nstatus max_iterations\n", ":3: repeats 'status'"},
        {"scalar without value", "dorvqp-solution 1\nobjective\n", ":2: 'objective' has no value"},
        {"scalar not a number", "dorvqp-solution 1\nobjective -99.96x\n", ":2: '-99.96x' is not a number"},
        {"negative count", "dorvqp-solution 1\nvariables -2\n", ":2: '-2' is not a count of variables"},
        {"iterations overflow", "dorvqp-solution 1\niterations 4294967296\n",
         ":2: '4294967296' is not an iteration count"},
        {"no status", "dorvqp-solution 1\nvariables 0\nrows 0\nend\n", ": no 'status' line"},
        {"no sizes", "dorvqp-solution 1\nstatus optimal\nend\n", ": no 'variables' line"},
        {"line after end", "dorvqp-solution 1\nstatus optimal\nvariables 0\nrows 0\nend\nx 0 1\n",
         ":6: 'x' after the 'end' line"},
    };
    for (const BadFile& c : cases) {
        std::ofstream(path()) << c.text;
        try {
            dorvqp::readSolution(path());
            ADD_FAILURE() << c.name << ": read without an error";
        } catch (const dorvqp::BadInput& e) {
            EXPECT_EQ(std::string(e.what()).rfind(path(), 0), 0u) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(path() + c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // The complete file the cases are cut from reads, also with CRLF line ends.
    std::ofstream(path()) << good;
    EXPECT_EQ(dorvqp::readSolution(path()).x, (std::vector<double>{1, 2}));
    std::string crlf;
    for (char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::ofstream(path()) << crlf;
    EXPECT_EQ(dorvqp::readSolution(path()).y, (std::vector<double>{3}));
    EXPECT_THROW(dorvqp::readSolution(path("missing.txt")), dorvqp::BadInput);
}

}  // namespace
