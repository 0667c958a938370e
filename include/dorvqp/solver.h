// A solver object for a sequence of related problems (model predictive
// control, sequential QP, a portfolio rebalanced every day, a parameter
// sweep): set up once, solved again after the data change in place.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "dorvqp/export.h"
#include "dorvqp/problem.h"
#include "dorvqp/result.h"
#include "dorvqp/settings.h"

namespace dorvqp {

// New vectors of a problem; what is left empty keeps its value.
struct VectorUpdate {
    std::optional<std::vector<double>> q, l, u, lb, ub;
    std::optional<double> r;
};

// What a re-solve keeps is the factor object of the KKT pattern, whose
// analysis (the comparison of orderings and the symbolic factorisation, up to
// seconds on large problems) is made once, at set-up, with the starting
// point's values. Everything that depends on the values is redone by each
// solve from the problem as it stands: the normal form, the scaling, the row
// kinds (forcing rows included), the low pivot threshold's probe. An update
// that changes the KKT pattern (a row whose sides become equal, a bound that
// becomes infinite, a value of A that becomes 0) gets a new factor object
// and analysis at its solve, which later solves keep. A re-solve starts from
// the last optimal point (Settings::warmStartShift). A Solver does not
// presolve (Settings::presolve is not read): what a presolve removes depends
// on the values, and with it the KKT pattern that the factor object serves.
//
// One solve at a time per Solver; different Solvers (and dorvqp::solve) run
// at the same time on different threads.
class DORVQP_API Solver {
public:
    // Validates the settings and the problem (BadInput, as the validate
    // functions) and sets up.
    explicit Solver(Problem problem, Settings settings = Settings());
    ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    // Solves the problem as it stands; the result is what dorvqp::solve
    // gives for it to the tolerance (the analysis may be one made for other
    // values of the same pattern, the start the last solve's point). The
    // first solve is dorvqp::solve's without presolve, bit for bit.
    Result solve();

    // Vectors of the problem's sizes. Throws BadInput when the problem they
    // make is not valid, leaving it as it was.
    void updateVectors(const VectorUpdate& update);
    // New values of P's and A's stored entries, in the order of the problem's
    // compressed columns (as many as each stores; an empty vector keeps the
    // values). Throws BadInput as updateVectors.
    void updateValues(const std::vector<double>& pValues, const std::vector<double>& aValues);

    // From any thread: the running solve, or the next one when none runs,
    // ends with Status::interrupted (within one factorisation); the request
    // is used up when that solve returns.
    void cancel();

    const Problem& problem() const;
    const Settings& settings() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace dorvqp
