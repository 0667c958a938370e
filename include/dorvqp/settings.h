// Every setting of the solver with its default. The defaults are what the
// test sets are measured with; the tuning constants below the limits are for
// experiments, not for everyday use.
#pragma once

#include <functional>
#include <string>

#include "dorvqp/bad_input.h"
#include "dorvqp/export.h"

namespace dorvqp {

// Which linear system the iterations factor: the augmented KKT system
// (LDL' with pivoting, any P), or its normal equations A Θ A' (a Cholesky;
// only where P is diagonal). By default a problem whose P is diagonal (an
// LP, a separable QP) takes the one whose analysis forecasts the cheaper
// factorisations and solves, any other QP the augmented one;
// normalEquations asks for them wherever P is diagonal.
enum class KktForm { automatic, augmented, normalEquations };

struct Settings {
    // --- Termination, measured on the original problem.
    double tolerance = 1e-9;               // absolute primal and dual residual (largest entry)
    // Relative to the sizes the residuals are differences of, in the usual
    // convention: pres <= tolerance + toleranceRel max(|Ax|, |side|) and
    // dres <= tolerance + toleranceRel max(|Px|, |A'y + z|, |q|) (largest
    // entries, sides finite, the bounds rows of their variables); 0: absolute.
    double toleranceRel = 0.0;
    double gapTolerance = 1e-9;            // |primal - dual objective| / max(1, |primal objective|)
    double infeasibilityTolerance = 1e-9;  // certificates: relative to the certificate's size
    int maxIterations = 200;               // per run (a repeat run has its own)
    double timeLimit = 0.0;                // seconds of wall time, 0 for none

    // --- Log and interruption.
    // Receives each line of the log without its newline; none when empty.
    std::function<void(const std::string&)> log;
    int verbosity = 1;  // 0 nothing, 1 one line per iteration, 2 also the end game's steps
    // Polled at least once per iteration, between the phases of the end
    // game and before each analysis and factorisation attempt; true stops
    // the solve with Status::interrupted and the best iterate so far. A
    // cancel from another thread is an atomic flag it reads.
    std::function<bool()> interrupt;

    // --- Presolve: empty, singleton, forcing, redundant and duplicate rows,
    // doubleton equations, fixed, empty, dominated and duplicate columns,
    // free column singletons are removed before the iterations, and the
    // answer is mapped back and checked on the original problem (where it
    // misses there, the problem is solved again without presolve).
    bool presolve = true;

    // --- Scaling.
    int ruizIterations = 25;        // passes of Ruiz equilibration of [P A'; A 0]
    double minScaleFactor = 1e-4;   // per row and column factor bounds
    double maxScaleFactor = 1e4;

    // --- Interior-point iteration.
    double stepToBoundary = 0.995;  // share of the longest step that keeps s, z > 0
    int maxCorrectors = 2;          // Gondzio's centrality correctors per iteration
    // The dual step may go further than the primal one, and on an LP the
    // primal one further than the dual (first run only; LISWET's chains:
    // half the iterations).
    bool separateStepLengths = true;
    int stallIterations = 30;       // without halving the distance to termination
    // While the residuals do not pass, the centring target stays at least
    // this share of the largest residual (first run, then the repeat run).
    double residualShare = 0.1;
    double repeatResidualShare = 10.0;
    bool repeatOnBreakdown = true;  // a run that breaks down is repeated with full-rank factorisations
    // A Solver's re-solve starts from its last optimal point (scaled), with
    // the slacks and multipliers raised to at least this (0: it starts as a
    // fresh solve does). dorvqp::solve always starts afresh.
    double warmStartShift = 1e-2;

    // --- KKT factorisation and refinement.
    KktForm kktForm = KktForm::automatic;
    double minRegularisation = 1e-10;  // static primal and dual regularisation, at the start
    double maxRegularisation = 1e-2;   // raised 100x per factorisation of the wrong inertia up to this
    int maxRefinementSteps = 10;       // refinement steps of each KKT solve (the one loop, on the unreduced rows)
    double decouplingWeight = 1e14;    // diagonal that decouples a row or pins a variable
    // Rows whose diagonal is little more than the regularisation fail the
    // factor object's usual pivot test until their variables are eliminated,
    // and on some saddle-point matrices most pivots are then delayed (2x to
    // 90x the flops). Where the usual threshold costs delayedPivotCost times
    // the flops of this one, factorisations use this one (0: never), and
    // refinement against the unregularised matrix restores the accuracy; a
    // solve left with more than lowPivotAccuracy of its right-hand side
    // returns to the usual threshold for good. Delayed pivots cost more
    // time than their flops (CONT-300: 1.4x the flops, 2x the seconds).
    double lowPivotThreshold = 1e-12;
    double delayedPivotCost = 1.3;
    double lowPivotAccuracy = 1e-6;

    // --- End game: polish, multiplier refinement and shrink.
    bool polish = true;
    // An iterate is near enough for the active set to be evident when its
    // relative gap and both residuals are within these.
    double endGameGap = 1e-6;
    double endGameResidual = 1e-5;
    int maxPolishAttempts = 8;        // polishes (a factorisation each) per run
    int maxPolishRounds = 6;          // active-set corrections per polish
    double polishViolationShare = 0.1;  // a side violated by this share of the tolerance joins the active set
    int maxShrinkAttempts = 3;        // multiplier shrinks per run
    int maxShrinkRounds = 4;          // per shrink
    // Last, the least-norm multipliers of the point, a QP of their own that
    // this solver solves (one solve per attempt), once the iterations have
    // stalled this long.
    bool leastNormMultipliers = true;
    int maxLeastNormAttempts = 1;     // per run
    int leastNormAfterStall = 5;      // iterations without progress
    // Residuals up to this many times the tolerance are measured again on
    // the original problem in long double.
    double confirmationRange = 100.0;
    // An infeasibility certificate counts only while the corresponding
    // residual exceeds this many times the tolerance.
    double certificateResidual = 1e5;
};

// Throws BadInput naming the first field outside its range: a number that
// is not finite or not of the sign its use needs (the tolerances, the scale
// factors, the regularisation and decouplingWeight above 0; the time limit,
// shares, costs, accuracies and ranges at least 0), a count below 0
// (stallIterations below 1), a verbosity other than 0, 1 or 2, stepToBoundary
// outside (0, 1], lowPivotThreshold outside [0, 1), and bounds in the wrong
// order (maxScaleFactor below minScaleFactor, maxRegularisation below
// minRegularisation). solve() checks its settings so; front ends need only
// convert their types.
DORVQP_API void validate(const Settings& settings);

}  // namespace dorvqp
