// The end game: once an iterate is nearly converged, the ways to turn it into
// one that passes the termination test, cheapest first: the polish (the
// active set's equality problem), the bound multipliers settled, the
// multipliers corrected against the original problem's residual (what they
// cannot represent absorbed by the point), the multipliers shrunk along an
// unbounded dual optimal set, then corrected, and last the least-norm
// multipliers of the point. Each costly step has a few attempts per run.
#pragma once

#include <optional>

#include "dorvqp/settings.h"
#include "iterate.h"
#include "newton.h"
#include "qp_model.h"
#include "run_control.h"
#include "termination.h"

namespace dorvqp {

class EndGame {
public:
    EndGame(const QpModel& model, NewtonSystem& newton, const Termination& termination, const Settings& settings,
            const RunControl& control);

    // Resets the attempts for a new run.
    void start();
    // Replaces it and m by a converged iterate when one of the steps finds
    // one; leaves them as they are otherwise.
    void tryToFinish(Iterate& it, Measures& m);

private:
    // Replaces it and m by candidate when it passes the termination test.
    bool accept(const Iterate& candidate, const char* what, Iterate& it, Measures& m) const;
    int correctAndAbsorb(const Iterate& from, Iterate& corrected, Iterate& absorbed);
    // The correction and absorption of `from`, accepted into it and m when
    // either converges.
    bool refined(const Iterate& from, const char* what, Iterate& it, Measures& m);
    bool tryShrink(Iterate& it, Measures& m);
    bool polishFurther(Iterate& it, Measures& m);
    bool tryLeastNorm(std::optional<Iterate>& polished, Iterate& it, Measures& m);

    const QpModel& model_;
    NewtonSystem& newton_;
    const Termination& termination_;
    const Settings& settings_;
    const RunControl& control_;
    int polishAttempts_ = 0, refineAttempts_ = 0, shrinkAttempts_ = 0, leastNormAttempts_ = 0;
    double unsettledMu_ = 0.0;  // mu at the last polish whose active set did not settle
};

}  // namespace dorvqp
