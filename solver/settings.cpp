// The ranges of the settings, checked where they enter: solve() and the
// front ends before it.
#include "dorvqp/settings.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace dorvqp {
namespace {

[[noreturn]] void refuse(const char* field, const char* range, double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    throw BadInput(std::string("settings: ") + field + " must be " + range + ", got " + text);
}

void above0(const char* field, double v) {
    if (!(std::isfinite(v) && v > 0.0)) refuse(field, "a finite number above 0", v);
}
void atLeast0(const char* field, double v) {
    if (!(std::isfinite(v) && v >= 0.0)) refuse(field, "a finite number of at least 0", v);
}
void atLeast(const char* field, double v, double least, const char* range) {
    if (!(std::isfinite(v) && v >= least)) refuse(field, range, v);
}
void count(const char* field, int v, int least = 0) {
    if (v < least) refuse(field, least == 0 ? "a count of at least 0" : "a count of at least 1", v);
}

}  // namespace

void validate(const Settings& s) {
    above0("tolerance", s.tolerance);
    above0("gapTolerance", s.gapTolerance);
    above0("infeasibilityTolerance", s.infeasibilityTolerance);
    count("maxIterations", s.maxIterations);
    atLeast0("timeLimit", s.timeLimit);
    if (s.verbosity < 0 || s.verbosity > 2) refuse("verbosity", "0, 1 or 2", s.verbosity);
    count("ruizIterations", s.ruizIterations);
    above0("minScaleFactor", s.minScaleFactor);
    atLeast("maxScaleFactor", s.maxScaleFactor, s.minScaleFactor, "a finite number of at least minScaleFactor");
    if (!(s.stepToBoundary > 0.0 && s.stepToBoundary <= 1.0)) refuse("stepToBoundary", "in (0, 1]", s.stepToBoundary);
    count("maxCorrectors", s.maxCorrectors);
    count("stallIterations", s.stallIterations, 1);
    atLeast0("residualShare", s.residualShare);
    atLeast0("repeatResidualShare", s.repeatResidualShare);
    atLeast0("warmStartShift", s.warmStartShift);
    above0("minRegularisation", s.minRegularisation);
    atLeast("maxRegularisation", s.maxRegularisation, s.minRegularisation,
            "a finite number of at least minRegularisation");
    count("maxRefinementSteps", s.maxRefinementSteps);
    above0("decouplingWeight", s.decouplingWeight);
    if (!(s.lowPivotThreshold >= 0.0 && s.lowPivotThreshold < 1.0))
        refuse("lowPivotThreshold", "in [0, 1)", s.lowPivotThreshold);
    atLeast0("delayedPivotCost", s.delayedPivotCost);
    atLeast0("lowPivotAccuracy", s.lowPivotAccuracy);
    atLeast0("endGameGap", s.endGameGap);
    atLeast0("endGameResidual", s.endGameResidual);
    count("maxPolishAttempts", s.maxPolishAttempts);
    count("maxPolishRounds", s.maxPolishRounds);
    atLeast0("polishViolationShare", s.polishViolationShare);
    count("maxShrinkAttempts", s.maxShrinkAttempts);
    count("maxShrinkRounds", s.maxShrinkRounds);
    count("maxLeastNormAttempts", s.maxLeastNormAttempts);
    count("leastNormAfterStall", s.leastNormAfterStall);
    atLeast0("confirmationRange", s.confirmationRange);
    atLeast0("certificateResidual", s.certificateResidual);
}

}  // namespace dorvqp
