// The ranges of the settings, checked where they enter: solve() and the
// front ends before it.
#include "dorvqp/settings.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace dorvqp {
namespace {

// Seventeen significant digits show a value just outside its range as it is, not rounded onto the
// limit; the longest such text, sign and exponent included, fits the buffer. Counts arrive
// converted to double, which holds an int exactly.
[[noreturn]] void refuse(const char* field, const char* range, double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    throw BadInput(std::string("settings: ") + field + " must be " + range + ", got " + text);
}

// A number's range: finite, and above 0 (tolerances, factors, weights) or
// at least 0 (limits, shares, costs, accuracies, ranges).
enum class Sign { positive, nonNegative };
// The pointer to member lets one loop in validate check every row of the table, so a new setting
// of this kind needs a line there and no code.
struct Number {
    const char* name;
    double Settings::*member;
    Sign sign;
};
// The lower ends minScaleFactor and minRegularisation belong here, as the ordered table relies on
// them having been checked.
const Number numbers[] = {
    {"tolerance", &Settings::tolerance, Sign::positive},
    {"toleranceRel", &Settings::toleranceRel, Sign::nonNegative},
    {"gapTolerance", &Settings::gapTolerance, Sign::positive},
    {"infeasibilityTolerance", &Settings::infeasibilityTolerance, Sign::positive},
    {"timeLimit", &Settings::timeLimit, Sign::nonNegative},
    {"minScaleFactor", &Settings::minScaleFactor, Sign::positive},
    {"residualShare", &Settings::residualShare, Sign::nonNegative},
    {"repeatResidualShare", &Settings::repeatResidualShare, Sign::nonNegative},
    {"warmStartShift", &Settings::warmStartShift, Sign::nonNegative},
    {"minRegularisation", &Settings::minRegularisation, Sign::positive},
    {"decouplingWeight", &Settings::decouplingWeight, Sign::positive},
    {"delayedPivotCost", &Settings::delayedPivotCost, Sign::nonNegative},
    {"lowPivotAccuracy", &Settings::lowPivotAccuracy, Sign::nonNegative},
    {"endGameGap", &Settings::endGameGap, Sign::nonNegative},
    {"endGameResidual", &Settings::endGameResidual, Sign::nonNegative},
    {"polishViolationShare", &Settings::polishViolationShare, Sign::nonNegative},
    {"confirmationRange", &Settings::confirmationRange, Sign::nonNegative},
    {"certificateResidual", &Settings::certificateResidual, Sign::nonNegative},
};

// Counts of at least 0, stallIterations of at least 1.
struct Count {
    const char* name;
    int Settings::*member;
    // Also picks the wording of the message, which knows only 0 and 1.
    int least;
};
const Count counts[] = {
    {"maxIterations", &Settings::maxIterations, 0},
    {"ruizIterations", &Settings::ruizIterations, 0},
    {"maxCorrectors", &Settings::maxCorrectors, 0},
    {"stallIterations", &Settings::stallIterations, 1},
    {"maxRefinementSteps", &Settings::maxRefinementSteps, 0},
    {"maxPolishAttempts", &Settings::maxPolishAttempts, 0},
    {"maxPolishRounds", &Settings::maxPolishRounds, 0},
    {"maxShrinkAttempts", &Settings::maxShrinkAttempts, 0},
    {"maxShrinkRounds", &Settings::maxShrinkRounds, 0},
    {"maxLeastNormAttempts", &Settings::maxLeastNormAttempts, 0},
    {"leastNormAfterStall", &Settings::leastNormAfterStall, 0},
};

// A bound of a range that must not fall below the other one.
struct Ordered {
    const char* name;
    double Settings::*upper;
    double Settings::*lower;
    const char* range;
};
// Equal ends pass, which pins the range to a single value. As each lower end is already known to
// be finite and above 0, the upper end is above 0 too.
const Ordered ordered[] = {
    {"maxScaleFactor", &Settings::maxScaleFactor, &Settings::minScaleFactor,
     "a finite number of at least minScaleFactor"},
    {"maxRegularisation", &Settings::maxRegularisation, &Settings::minRegularisation,
     "a finite number of at least minRegularisation"},
};

}  // namespace

// Throws at the first setting out of range, so one call names one setting, and returning means
// that all the checks passed. The tables must run in this order: numbers before ordered.
void validate(const Settings& s) {
    for (const Number& f : numbers) {
        const double v = s.*f.member;
        const bool positive = f.sign == Sign::positive;
        // The condition is written as what must hold and then negated, so a NaN, which fails any
        // comparison, is refused. Zero divides the two kinds: a tolerance of 0 is refused, a
        // timeLimit of 0 passes.
        if (!(std::isfinite(v) && (positive ? v > 0.0 : v >= 0.0)))
            refuse(f.name, positive ? "a finite number above 0" : "a finite number of at least 0", v);
    }
    for (const Count& f : counts)
        if (s.*f.member < f.least) refuse(f.name, f.least ? "a count of at least 1" : "a count of at least 0", s.*f.member);
    // Only the upper end is tested for being finite and only it is reported: a minScaleFactor of 2
    // with a maxScaleFactor of 1 blames maxScaleFactor.
    for (const Ordered& f : ordered)
        if (!(std::isfinite(s.*f.upper) && s.*f.upper >= s.*f.lower)) refuse(f.name, f.range, s.*f.upper);
    if (s.verbosity < 0 || s.verbosity > 2) refuse("verbosity", "0, 1 or 2", s.verbosity);
    // No isfinite is needed in these two intervals: both ends are bounded, and the negated form
    // refuses a NaN. A step of exactly 1 passes, a threshold of exactly 1 does not.
    if (!(s.stepToBoundary > 0.0 && s.stepToBoundary <= 1.0)) refuse("stepToBoundary", "in (0, 1]", s.stepToBoundary);
    if (!(s.lowPivotThreshold >= 0.0 && s.lowPivotThreshold < 1.0))
        refuse("lowPivotThreshold", "in [0, 1)", s.lowPivotThreshold);
}

}  // namespace dorvqp
