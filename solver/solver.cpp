// dorvqp::Solver: the problem as it stands, what its solves carry to the
// next (the factor object, the last optimal point), and the cancel request.
#include "dorvqp/solver.h"

#include <atomic>
#include <string>
#include <utility>

#include "dorvhost/host.h"
#include "hxexception.h"
#include "interior_point.h"
#include "qp_data.h"
#include "run_control.h"
#include "scaling.h"
#include "solve_problem.h"

namespace dorvqp {

struct Solver::State {
    Problem problem;
    Settings settings;
    ResolveState resolve;
    std::atomic<bool> cancelled{false};
};

namespace {

// The factor object of the problem's KKT pattern, analysed with the starting
// point's values as the first solve would; none when that fails (the solve
// then makes its own and reports what failed).
std::shared_ptr<KktFactorization> setUp(const Problem& problem, const Settings& settings) {
    const QpData data = normalise(problem);
    const RunControl control(settings);
    dorvhost::HostScope call;
    try {
        const Scaling scaling =
            equilibrate(data, settings.ruizIterations, settings.minScaleFactor, settings.maxScaleFactor);
        InteriorPoint ipm(data, scaling, settings, control);
        ipm.factorStart();
        return ipm.factorization();
    } catch (const dorvhost::HostError&) {
    } catch (const IUserException&) {
    }
    return nullptr;
}

void replace(std::vector<double>& values, const std::vector<double>& given, const char* what) {
    if (given.empty()) return;
    if (given.size() != values.size())
        throw BadInput(std::string(what) + " has " + std::to_string(given.size()) + " values, its pattern " +
                       std::to_string(values.size()) + " entries");
    values = given;
}

}  // namespace

Solver::Solver(Problem problem, Settings settings) : state_(std::make_unique<State>()) {
    validate(settings);
    state_->problem = std::move(problem);
    state_->settings = std::move(settings);
    state_->resolve.factorization = setUp(state_->problem, state_->settings);   // validates first
}

Solver::~Solver() = default;

Result Solver::solve() {
    Settings s = state_->settings;
    s.interrupt = [this, user = state_->settings.interrupt] { return state_->cancelled.load() || (user && user()); };
    Result r = solveProblem(state_->problem, s, true, &state_->resolve);
    state_->cancelled = false;
    return r;
}

void Solver::updateVectors(const VectorUpdate& update) {
    Problem next = state_->problem;
    if (update.q) next.q = *update.q;
    if (update.l) next.l = *update.l;
    if (update.u) next.u = *update.u;
    if (update.lb) next.lb = *update.lb;
    if (update.ub) next.ub = *update.ub;
    if (update.r) next.r = *update.r;
    validate(next);
    state_->problem = std::move(next);
}

void Solver::updateValues(const std::vector<double>& pValues, const std::vector<double>& aValues) {
    Problem next = state_->problem;
    replace(next.P.values, pValues, "P");
    replace(next.A.values, aValues, "A");
    validate(next);
    state_->problem = std::move(next);
}

void Solver::cancel() { state_->cancelled = true; }

const Problem& Solver::problem() const { return state_->problem; }
const Settings& Solver::settings() const { return state_->settings; }

}  // namespace dorvqp
