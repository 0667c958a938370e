// The command line: what to run and with which settings.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "dorvqp/io.h"
#include "dorvqp/settings.h"

namespace dorvqpcli {

enum class Mode { single, suite, plot, help, version };

struct Options {
    Mode mode = Mode::single;
    std::string problem;        // single: a problem path, "-" for standard input
    std::string solutionFile;   // single: where to write x, y, z; none when empty
    std::string root;           // suite: a folder of problem directories
    std::string objectivesFile; // suite: default ROOT/objectives.txt when present
    std::string csvFile;        // suite
    std::string profileFile;    // suite: PNG; plot: the output
    std::vector<std::pair<std::string, std::string>> curves;  // plot: LABEL=CSV
    dorvqp::Settings settings;
    dorvqp::ReadOptions reading;  // single: how an MPS file is read
};

// Parses argv; false (after printing the usage on stderr) when it is not a
// valid command line. The settings' ranges are dorvqp::validate's.
bool parseOptions(int argc, char** argv, Options& options);

// The usage text, for --help (stdout) and a misused command line (stderr).
void printUsage(std::FILE* to);

}  // namespace dorvqpcli
