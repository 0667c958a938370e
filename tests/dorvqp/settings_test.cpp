// Settings are checked where they enter: validate names the first field out
// of its range, and solve refuses such settings before it reads the problem.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "dorvqp/solve.h"
#include "problem_builder.h"

namespace {

using dorvqp::Settings;

struct OutOfRange {
    const char* field;
    std::function<void(Settings&)> set;
};

TEST(ValidateSettings, NamesTheFieldOutOfItsRange) {
    const OutOfRange cases[] = {
        {"tolerance", [](Settings& s) { s.tolerance = 0.0; }},
        {"tolerance", [](Settings& s) { s.tolerance = NAN; }},
        {"gapTolerance", [](Settings& s) { s.gapTolerance = -1e-9; }},
        {"infeasibilityTolerance", [](Settings& s) { s.infeasibilityTolerance = INFINITY; }},
        {"maxIterations", [](Settings& s) { s.maxIterations = -1; }},
        {"timeLimit", [](Settings& s) { s.timeLimit = -1.0; }},
        {"timeLimit", [](Settings& s) { s.timeLimit = INFINITY; }},
        {"verbosity", [](Settings& s) { s.verbosity = 3; }},
        {"ruizIterations", [](Settings& s) { s.ruizIterations = -2; }},
        {"minScaleFactor", [](Settings& s) { s.minScaleFactor = 0.0; }},
        {"maxScaleFactor", [](Settings& s) { s.maxScaleFactor = 0.5 * s.minScaleFactor; }},
        {"stepToBoundary", [](Settings& s) { s.stepToBoundary = 0.0; }},
        {"stepToBoundary", [](Settings& s) { s.stepToBoundary = 1.01; }},
        {"maxCorrectors", [](Settings& s) { s.maxCorrectors = -1; }},
        {"stallIterations", [](Settings& s) { s.stallIterations = 0; }},
        {"residualShare", [](Settings& s) { s.residualShare = -0.1; }},
        {"repeatResidualShare", [](Settings& s) { s.repeatResidualShare = NAN; }},
        {"warmStartShift", [](Settings& s) { s.warmStartShift = -1e-2; }},
        {"minRegularisation", [](Settings& s) { s.minRegularisation = 0.0; }},
        {"maxRegularisation", [](Settings& s) { s.maxRegularisation = 0.1 * s.minRegularisation; }},
        {"maxRefinementSteps", [](Settings& s) { s.maxRefinementSteps = -1; }},
        {"decouplingWeight", [](Settings& s) { s.decouplingWeight = 0.0; }},
        {"lowPivotThreshold", [](Settings& s) { s.lowPivotThreshold = 1.0; }},
        {"lowPivotThreshold", [](Settings& s) { s.lowPivotThreshold = -1e-12; }},
        {"delayedPivotCost", [](Settings& s) { s.delayedPivotCost = -1.0; }},
        {"lowPivotAccuracy", [](Settings& s) { s.lowPivotAccuracy = -1.0; }},
        {"endGameGap", [](Settings& s) { s.endGameGap = NAN; }},
        {"endGameResidual", [](Settings& s) { s.endGameResidual = -1.0; }},
        {"maxPolishAttempts", [](Settings& s) { s.maxPolishAttempts = -1; }},
        {"maxPolishRounds", [](Settings& s) { s.maxPolishRounds = -1; }},
        {"polishViolationShare", [](Settings& s) { s.polishViolationShare = -1.0; }},
        {"maxShrinkAttempts", [](Settings& s) { s.maxShrinkAttempts = -1; }},
        {"maxShrinkRounds", [](Settings& s) { s.maxShrinkRounds = -1; }},
        {"maxLeastNormAttempts", [](Settings& s) { s.maxLeastNormAttempts = -1; }},
        {"leastNormAfterStall", [](Settings& s) { s.leastNormAfterStall = -1; }},
        {"confirmationRange", [](Settings& s) { s.confirmationRange = -1.0; }},
        {"certificateResidual", [](Settings& s) { s.certificateResidual = INFINITY; }},
    };
    for (const OutOfRange& c : cases) {
        Settings s;
        c.set(s);
        try {
            dorvqp::validate(s);
            ADD_FAILURE() << c.field << ": accepted";
        } catch (const dorvqp::BadInput& e) {
            EXPECT_EQ(std::string(e.what()).rfind(std::string("settings: ") + c.field + " must be ", 0), 0u) << e.what();
        }
    }
}

TEST(ValidateSettings, AcceptsTheDefaultsAndTheEdgesOfEachRange) {
    dorvqp::validate(Settings());
    Settings edges;
    edges.maxIterations = 0;
    edges.timeLimit = 0.0;
    edges.verbosity = 0;
    edges.ruizIterations = 0;
    edges.maxScaleFactor = edges.minScaleFactor;
    edges.stepToBoundary = 1.0;
    edges.stallIterations = 1;
    edges.residualShare = edges.repeatResidualShare = 0.0;
    edges.maxRegularisation = edges.minRegularisation;
    edges.lowPivotThreshold = edges.delayedPivotCost = edges.lowPivotAccuracy = 0.0;
    edges.maxPolishAttempts = edges.maxPolishRounds = edges.maxShrinkAttempts = edges.maxShrinkRounds = 0;
    edges.confirmationRange = edges.certificateResidual = 0.0;
    dorvqp::validate(edges);
}

TEST(ValidateSettings, SolveRefusesSettingsOutOfRangeBeforeTheProblem) {
    dorvqp::Problem bad;  // not a valid problem either: the settings are named first
    bad.n = 1;
    Settings s;
    s.tolerance = -1.0;
    EXPECT_THROW(
        {
            try {
                dorvqp::solve(bad, s);
            } catch (const dorvqp::BadInput& e) {
                EXPECT_NE(std::string(e.what()).find("settings: tolerance"), std::string::npos) << e.what();
                throw;
            }
        },
        dorvqp::BadInput);
}

}  // namespace
