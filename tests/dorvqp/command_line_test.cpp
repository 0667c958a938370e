// The program: exit codes, the final line, messages for malformed problem
// directories and MPS files, MPS names in the solution file, and suite
// mode's table, closing line and CSV.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dorvqp/io.h"
#include "problem_builder.h"
#include "scratch_folder.h"
#include "testdata.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

using dorvqptest::slurp;

class Program : public dorvqptest::ScratchFolderTest {
protected:
    // In the folder `in` when one is given.
    Outcome run(const std::string& arguments, const fs::path& in = {}) const {
        const fs::path out = scratch_ / "stdout", err = scratch_ / "stderr";
        const std::string command = (in.empty() ? "" : "cd " + in.string() + " && ") + DORVQP_PROGRAM + " " +
                                    arguments + " >" + out.string() + " 2>" + err.string();
        const int status = std::system(command.c_str());
        Outcome r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }
    // A copy of the shipped HS21 under the scratch folder.
    fs::path copyOfHS21(const std::string& name) const {
        const fs::path dir = scratch_ / name;
        fs::copy(dorvtest::projectDataDir() + "/qp/HS21", dir);
        return dir;
    }
};

TEST_F(Program, SolvesTheShippedProblemAndPrintsTheFinalLine) {
    const Outcome r = run(dorvtest::projectDataDir() + "/qp/HS21");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("status=optimal obj=-99.96 iters="), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" pres="), std::string::npos);
    EXPECT_NE(r.out.find(" dres="), std::string::npos);
    EXPECT_NE(r.out.find(" gap="), std::string::npos);
}

// A run stopped before its first iterate knows none of the measures: the
// final line says unknown (it said obj=0 pres=0 dres=0 gap=0), the solution
// file stores NaN.
TEST_F(Program, MeasuresOfNoIterateAreUnknown) {
    const fs::path file = scratch_ / "s.txt";
    const Outcome r = run(dorvtest::projectDataDir() + "/qp/HS21 -q --time-limit 1e-9 --solution " + file.string());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.rfind("status=time_limit obj=unknown iters=0 time_s=", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" pres=unknown dres=unknown gap=unknown\n"), std::string::npos) << r.out;
    const dorvqp::Result read = dorvqp::readSolution(file.string());
    EXPECT_TRUE(std::isnan(read.objective) && std::isnan(read.primalResidual) && std::isnan(read.dualResidual) &&
                std::isnan(read.gap));
    EXPECT_TRUE(read.x.empty());
}

// A point as good as double precision allows, whose rows of 3.75e12 cannot
// be met to 1e-9: exit 3, and the status in the solution file.
TEST_F(Program, OptimalInaccurateExitsWithThree) {
    const fs::path qps = scratch_ / "rounding.qps", file = scratch_ / "s.txt";
    dorvqp::writeQps(qps.string(), dorvqptest::rowsBeyondTheTolerance());
    const Outcome r = run(qps.string() + " -q --solution " + file.string());
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("status=optimal_inaccurate obj=", 0), 0u) << r.out;
    EXPECT_EQ(dorvqp::readSolution(file.string()).status, dorvqp::Status::optimal_inaccurate);
}

// The presolve's line comes first; --no-presolve leaves it out, in both modes.
TEST_F(Program, NoPresolveSolvesWithoutThePresolve) {
    const std::string hs21 = dorvtest::projectDataDir() + "/qp/HS21";
    const Outcome presolved = run(hs21), plain = run(hs21 + " --no-presolve");
    EXPECT_NE(presolved.out.find("\npresolve: "), std::string::npos) << presolved.out;
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out.find("presolve"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("status=optimal obj=-99.96 iters="), std::string::npos) << plain.out;
    const fs::path root = scratch_ / "suite";
    fs::create_directories(root);
    fs::copy(hs21, root / "HS21");
    EXPECT_NE(run("--suite " + root.string() + " --no-presolve").exitCode, 2);  // accepted there too
}

TEST_F(Program, OtherStatusExitsWithOne) {
    const Outcome r = run(dorvtest::projectDataDir() + "/qp/HS21 --max-iter 1");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("status=max_iterations"), std::string::npos) << r.out;
}

struct Malformation {
    const char* name;
    const char* file;      // file to replace (or remove, with no contents)
    const char* contents;  // null: remove the file
    const char* message;   // part of the message on stderr
};

TEST_F(Program, MalformedDirectoriesGiveAClearMessageAndExitTwo) {
    const Malformation cases[] = {
        {"missing", "q.mtx", nullptr, "missing q.mtx"},
        {"shortq", "q.mtx", "%%MatrixMarket matrix array real general\n1 1\n1.0\n", "q.mtx is 1x1, expected 2x1"},
        {"badr", "r.txt", "abc\n", "r.txt must hold exactly one finite number"},
        {"crossed", "l.mtx", "%%MatrixMarket matrix array real general\n3 1\n10\n60\n-50\n", "row 2 has lower bound"},
        {"generalP", "P.mtx", "%%MatrixMarket matrix coordinate real general\n2 2 1\n1 1 1.0\n",
         "P.mtx must be 'coordinate real symmetric'"},
        {"badindex", "A.mtx", "%%MatrixMarket matrix coordinate real general\n3 2 1\n4 1 1.0\n", "A.mtx"},
        {"nanq", "q.mtx", "%%MatrixMarket matrix array real general\n2 1\nnan\n1\n", "q.mtx"},
    };
    for (const Malformation& c : cases) {
        const fs::path dir = copyOfHS21(c.name);
        if (c.contents) {
            std::ofstream(dir / c.file) << c.contents;
        } else {
            fs::remove(dir / c.file);
        }
        const Outcome r = run(dir.string());
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    }
    EXPECT_EQ(run((scratch_ / "nowhere").string()).exitCode, 2);
    // A name the system refuses to look up is bad input too, not a crash.
    const std::string tooLong(5000, 'a');
    for (const std::string& arguments : {tooLong, "--suite " + tooLong}) {
        const Outcome r = run(arguments);
        EXPECT_EQ(r.exitCode, 2) << arguments.substr(0, 10);
        EXPECT_EQ(r.err.rfind("dorvqp: " + tooLong, 0), 0u) << r.err.substr(0, 200);
    }
}

struct Misuse {
    const char* arguments;  // after the program; @P stands for the shipped HS21
    const char* message;    // part of the first line on stderr
    bool usage = true;      // followed by the usage
};

// A command line that cannot be converted prints the usage; a setting out of
// its range is the library's bad input, naming the field.
TEST_F(Program, MisusedCommandLinesExitTwoNamingTheFault) {
    const Misuse cases[] = {
        {"", "no problem given"},
        {"@P --bogus", "unknown option --bogus"},
        {"@P -x", "unknown option -x"},
        {"@P @P", "more than one problem"},
        {"- -", "more than one problem"},
        {"@P -- @P", "more than one problem"},
        {"@P --tol", "missing or invalid value for --tol"},
        {"@P --tol abc", "missing or invalid value for --tol"},
        {"@P --tol 1e-6x", "missing or invalid value for --tol"},
        {"@P --tol-rel", "missing or invalid value for --tol-rel"},
        {"@P --tol-rel -1", "missing or invalid value for --tol-rel"},
        {"@P --time-limit", "missing or invalid value for --time-limit"},
        {"@P --time-limit ten", "missing or invalid value for --time-limit"},
        {"@P --time-limit 1e999", "missing or invalid value for --time-limit"},
        {"@P --max-iter", "missing or invalid value for --max-iter"},
        {"@P --max-iter 2.5", "missing or invalid value for --max-iter"},
        {"@P --max-iter -3", "missing or invalid value for --max-iter"},
        {"@P --max-iter 1e12", "missing or invalid value for --max-iter"},
        {"@P --kkt", "missing or invalid value for --kkt"},
        {"@P --kkt cholesky", "missing or invalid value for --kkt"},
        {"@P --solution", "missing or invalid value for --solution"},
        {"@P --solution -q", "missing or invalid value for --solution"},
        {"@P --csv out.csv", "--objectives, --csv and --profile belong to --suite"},
        {"--suite", "missing or invalid value for --suite"},
        {"--suite root @P", "--suite takes no problem path"},
        {"--suite root --solution out.txt", "--solution is for a single problem"},
        {"--plot", "--plot needs OUT.png and at least one LABEL=CSV"},
        {"--plot out.png", "--plot needs at least one LABEL=CSV"},
        {"--plot out.png curve", "'curve' is not LABEL=CSV"},
        {"@P --tol 0", "settings: tolerance must be a finite number above 0, got 0", false},
        {"@P --tol nan", "settings: tolerance must be a finite number above 0, got nan", false},
        {"@P --time-limit inf", "settings: timeLimit must be a finite number of at least 0, got inf", false},
        {"--suite root --tol 0", "settings: tolerance must be a finite number above 0, got 0", false},
    };
    const std::string hs21 = dorvtest::projectDataDir() + "/qp/HS21";
    for (const Misuse& c : cases) {
        std::string arguments = c.arguments;
        for (auto at = arguments.find("@P"); at != std::string::npos; at = arguments.find("@P", at + hs21.size()))
            arguments.replace(at, 2, hs21);
        const Outcome r = run(arguments);
        EXPECT_EQ(r.exitCode, 2) << c.arguments;
        EXPECT_EQ(r.err.rfind(std::string("dorvqp: ") + c.message + "\n", 0), 0u) << c.arguments << ": " << r.err;
        EXPECT_EQ(r.err.find("\nusage: dorvqp [options] PROBLEM") != std::string::npos, c.usage) << c.arguments;
        EXPECT_EQ(r.out, "") << c.arguments << ": solved anyway";
    }
}

TEST_F(Program, SolutionFlagWritesAFileThatReadsBack) {
    const fs::path file = scratch_ / "HS21.sol";
    const Outcome r = run(dorvtest::projectDataDir() + "/qp/HS21 -q --solution " + file.string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const dorvqp::Result read = dorvqp::readSolution(file.string());
    EXPECT_EQ(read.status, dorvqp::Status::optimal);
    EXPECT_EQ(read.x.size(), 2u);
    EXPECT_EQ(read.y.size(), 3u);
    EXPECT_EQ(read.z.size(), 2u);
    // The final line and the file tell the same residuals.
    char pres[40];
    std::snprintf(pres, sizeof pres, " pres=%.10g ", read.primalResidual);
    EXPECT_NE(r.out.find(pres), std::string::npos) << r.out;
}

// A solution file that cannot be written ends the run before the solve (a
// long solve used to end with "cannot write"), and one that can is left as
// it was until the solve has ended.
TEST_F(Program, SolutionFileIsCheckedBeforeTheSolve) {
    const std::string hs21 = dorvtest::projectDataDir() + "/qp/HS21 -q --solution ";
    for (const fs::path& bad : {scratch_ / "no-such-folder" / "s.txt", scratch_}) {
        const Outcome r = run(hs21 + bad.string());
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_EQ(r.out, "") << bad << ": solved anyway";
        EXPECT_EQ(r.err.rfind("dorvqp: " + bad.string() + ": cannot write the solution file (", 0), 0u) << r.err;
    }
    // A problem that cannot be read leaves no solution file behind.
    const fs::path file = scratch_ / "s.txt";
    EXPECT_EQ(run((scratch_ / "nowhere").string() + " --solution " + file.string()).exitCode, 2);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Program, HelpAndVersionPrintOnStandardOutputAndExitZero) {
    for (const char* option : {"--help", "-h", "@P --help"}) {
        std::string arguments = option;
        if (arguments.rfind("@P", 0) == 0) arguments.replace(0, 2, dorvtest::projectDataDir() + "/qp/HS21");
        const Outcome r = run(arguments);
        EXPECT_EQ(r.exitCode, 0) << option;
        EXPECT_EQ(r.out.rfind("usage: dorvqp [options] PROBLEM\n", 0), 0u) << option << ": " << r.out;
        EXPECT_NE(r.out.find("exit code: 0 optimal"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "") << option;
    }
    const Outcome v = run("--version");
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_EQ(v.out.rfind("dorvqp ", 0), 0u) << v.out;
    EXPECT_EQ(v.out.back(), '\n');
}

TEST_F(Program, SuiteReportsTableSolvedCountAndCsv) {
    const fs::path root = scratch_ / "root";
    fs::create_directories(root);
    fs::copy(dorvtest::projectDataDir() + "/qp/HS21", root / "HS21");
    fs::copy(dorvtest::projectDataDir() + "/qp/HS76", root / "HS76");
    std::ofstream(root / "objectives.txt") << "HS21 -9.9960000e+01\nHS76 -1.0\n";
    const fs::path csv = scratch_ / "suite.csv";
    const Outcome r = run("--suite " + root.string() + " --csv " + csv.string() + " --time-limit 30");
    EXPECT_EQ(r.exitCode, 1);  // HS76 carries a wrong reference: optimal but not solved
    EXPECT_NE(r.out.find("solved 1/2"), std::string::npos) << r.out;
    const std::string table = slurp(csv);
    EXPECT_EQ(table.rfind("name,n,m,status,objective,reference,rel_err,iterations,time_s,solved\n", 0), 0u);
    EXPECT_NE(table.find("HS21,2,3,optimal,-99.96,-99.96,"), std::string::npos) << table;
    EXPECT_NE(table.find("HS76,4,7,optimal,"), std::string::npos) << table;
}

// Without an objectives file the status alone decides (it counted nothing
// solved: "solved 0/2" with both optimal).
TEST_F(Program, SuiteWithoutReferencesCountsTheOptimalOnes) {
    const fs::path root = scratch_ / "root";
    fs::create_directories(root);
    fs::copy(dorvtest::projectDataDir() + "/qp/HS21", root / "HS21");
    fs::copy(dorvtest::projectDataDir() + "/qp/HS76", root / "HS76");
    const Outcome r = run("--suite " + root.string());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("solved 2/2"), std::string::npos) << r.out;
    const Outcome limited = run("--suite " + root.string() + " --max-iter 2");
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_NE(limited.out.find("solved 0/2"), std::string::npos) << limited.out;
}

TEST_F(Program, SuiteDrawsAPngProfileWithGnuplot) {
    if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) GTEST_SKIP() << "gnuplot is not installed";
    // One root with a reference, one stopped by the iteration limit (nothing
    // solved: an empty curve).
    for (const bool withReference : {true, false}) {
        const fs::path root = scratch_ / (withReference ? "solved" : "unsolved");
        fs::create_directories(root);
        fs::copy(dorvtest::projectDataDir() + "/qp/HS21", root / "HS21");
        if (withReference) std::ofstream(root / "objectives.txt") << "HS21 -9.9960000e+01\n";
        const fs::path png = root / "profile.png";
        const Outcome r = run("--suite " + root.string() + " --profile " + png.string() +
                              (withReference ? "" : " --max-iter 2"));
        EXPECT_EQ(r.exitCode, withReference ? 0 : 1) << r.err;
        EXPECT_EQ(r.err.find("gnuplot failed"), std::string::npos) << r.err;
        EXPECT_EQ(slurp(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << root;
        EXPECT_NE(slurp(png.string() + ".csv").find(withReference ? "HS21,2,3,optimal," : "HS21,2,3,max_iterations,"),
                  std::string::npos);
    }
}

// A small LP as an MPS file: min x + 4y, x + y <= 5, x >= 1, y integer
// between markers when asked; the optimum is x = 1, y = 0.
std::string mpsText(bool integerY, bool negativeUpperBound) {
    return std::string("NAME cli\nROWS\n N COST\n L LIM1\n G LIM2\nCOLUMNS\n XONE COST 1 LIM1 1\n XONE LIM2 1\n") +
           (integerY ? " M1 'MARKER' 'INTORG'\n" : "") + " YTWO COST 4 LIM1 1\n" +
           (integerY ? " M2 'MARKER' 'INTEND'\n" : "") + "RHS\n RHS LIM1 5 LIM2 1\nBOUNDS\n UP BND YTWO " +
           (negativeUpperBound ? "-1" : "3") + "\nENDATA\n";
}

TEST_F(Program, SolvesAnMpsFileAndNamesItsRowsAndColumnsInTheSolution) {
    const fs::path mps = scratch_ / "cli.mps", solution = scratch_ / "cli.sol";
    std::ofstream(mps) << mpsText(false, false);
    const Outcome r = run(mps.string() + " --solution " + solution.string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("status=optimal obj=1 "), std::string::npos) << r.out;
    const std::string text = slurp(solution);
    for (const char* line : {"\nproblem cli\n", "\nx 0 ", " XONE\n", "\nx 1 ", " YTWO\n", "\ny 0 ", " LIM1\n", "\ny 1 ",
                             " LIM2\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

TEST_F(Program, IntegerMpsFileIsRefusedUnlessRelaxed) {
    const fs::path mps = scratch_ / "integer.mps";
    std::ofstream(mps) << mpsText(true, false);
    const Outcome refused = run(mps.string());
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find(mps.string() + ":10: column 'YTWO' is integer"), std::string::npos) << refused.err;
    const Outcome relaxed = run(mps.string() + " --relax-integers");
    EXPECT_EQ(relaxed.exitCode, 0) << relaxed.err;
    EXPECT_NE(relaxed.out.find("status=optimal obj=1 "), std::string::npos) << relaxed.out;
    EXPECT_NE(relaxed.err.find("dorvqp: warning: "), std::string::npos) << relaxed.err;
}

TEST_F(Program, MpsWarningsGoToStandardError) {
    const fs::path mps = scratch_ / "negative.mps";
    std::ofstream(mps) << mpsText(false, true);
    const Outcome r = run(mps.string());
    EXPECT_NE(r.err.find("dorvqp: warning: " + mps.string() + ":13: UP bound -1 on 'YTWO'"), std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("status="), std::string::npos) << r.out;
}

TEST_F(Program, BrokenMpsFileExitsTwoNamingTheLine) {
    const fs::path mps = scratch_ / "broken.mps";
    std::string text = mpsText(false, false);
    text.replace(text.find("LIM1 5"), 6, "LIM1 5.0.0");
    std::ofstream(mps) << text;
    const Outcome r = run(mps.string());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(mps.string() + ":11: right-hand side '5.0.0' of row 'LIM1' is not a number"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

// "-" reads the file from standard input, plain or gzip-compressed; after
// "--" a name that begins with '-' is the problem.
TEST_F(Program, ReadsAProblemFromStandardInputAndAfterDoubleDash) {
    const fs::path mps = scratch_ / "-cli.mps";
    std::ofstream(mps) << mpsText(false, false);
    ASSERT_EQ(std::system(("gzip -k " + mps.string()).c_str()), 0);
    for (const std::string& input : {mps.string(), mps.string() + ".gz"}) {
        const Outcome r = run("-q - < " + input);
        EXPECT_EQ(r.exitCode, 0) << input << ": " << r.err;
        EXPECT_NE(r.out.find("status=optimal obj=1 "), std::string::npos) << r.out;
    }
    std::ofstream(scratch_ / "garbage") << "garbage\n";
    const Outcome broken = run("- < " + (scratch_ / "garbage").string());
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_EQ(broken.err.rfind("dorvqp: stdin:1: not an MPS file", 0), 0u) << broken.err;
    const Outcome dashed = run("-q -- -cli.mps", scratch_);
    EXPECT_EQ(dashed.exitCode, 0) << dashed.err;
    EXPECT_NE(dashed.out.find("status=optimal obj=1 "), std::string::npos) << dashed.out;
}

// tools/qps-convert writes a problem directory as QPS; the program solves
// the file to the directory's answer.
TEST_F(Program, ConvertedProblemDirectorySolvesAlike) {
    const fs::path qps = scratch_ / "HS21.qps";
    const std::string convert = std::string(QPS_CONVERT_PROGRAM) + " " + dorvtest::projectDataDir() + "/qp/HS21 " +
                                qps.string();
    ASSERT_EQ(std::system(convert.c_str()), 0);
    const Outcome r = run(qps.string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("status=optimal obj=-99.96 "), std::string::npos) << r.out;
}

}  // namespace
