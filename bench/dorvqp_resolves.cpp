// Re-solves with dorvqp::Solver against fresh solves of the same data, in the
// same run: the set-up, the first solve and each re-solve timed, and each
// re-solve's status and objective compared with the fresh solve's.
//
//   bench_dorvqp_resolves [--steps T] [PROBLEM ...]
//
// Two families. Linear MPC: a random stable system (states nx, inputs nu,
// horizon N), input and state bounds, the initial state moving every step
// (the first nx equality rows' sides). Then each PROBLEM (default: a dozen
// of ../shared/data/qp) in a sequence whose q and finite sides and bounds are
// perturbed at every step (sides moved outward, so the problem stays
// feasible; updateVectors), and one whose P and A values are (P scaled, A
// within 1e-4; updateValues). Run it with OPENBLAS_NUM_THREADS=1.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dorvqp/dorvqp.h"

namespace {

using dorvqp::Problem;
using dorvqp::Result;

const char* const kDefaultProblems[] = {"AUG3DCQP", "CONT-050", "CONT-101", "CVXQP2_M", "DTOC3",  "QSHIP12L",
                                        "STCQP2",   "YAO",      "LISWET1",  "AUG2DCQP", "QPCBLEND", "MOSARQP1"};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class F>
double timed(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return secondsSince(start);
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

dorvqp::Settings quiet() {
    dorvqp::Settings s;
    s.verbosity = 0;
    return s;
}

// What one sequence gives: the set-up, the first solve, the re-solves and
// the fresh solves of the same data, and the largest difference of outcome.
struct Sequence {
    std::string name;
    double setup = 0.0, first = 0.0;
    std::vector<double> resolves, fresh;
    int statusMismatches = 0, optimal = 0;
    double worstObjective = 0.0;   // relative

    void compare(const Result& again, const Result& anew) {
        optimal += anew.status == dorvqp::Status::optimal;
        if (again.status != anew.status) ++statusMismatches;
        else if (anew.status == dorvqp::Status::optimal)
            worstObjective = std::max(worstObjective, std::fabs(again.objective - anew.objective) /
                                                          std::max(1.0, std::fabs(anew.objective)));
    }
    void print() const {
        const double re = median(resolves), fr = median(fresh);
        std::printf("%-26s setup %8.4f  first %8.4f  fresh %8.4f  re-solve %8.4f  re/fresh %5.2f  setup/fresh %5.2f"
                    "  optimal %d/%zu  status differs %d  |dobj| %.1e\n",
                    name.c_str(), setup, first, fr, re, re / fr, setup / fr, optimal, fresh.size(), statusMismatches,
                    worstObjective);
    }
};

// Runs `steps` updates made by `change` (on the problem, then given to the
// solver by `give`) against fresh solves.
template <class Change, class Give>
Sequence run(const std::string& name, Problem problem, int steps, Change change, Give give) {
    Sequence s;
    s.name = name;
    std::unique_ptr<dorvqp::Solver> solver;
    s.setup = timed([&] { solver = std::make_unique<dorvqp::Solver>(problem, quiet()); });
    s.first = timed([&] { solver->solve(); });
    for (int step = 1; step <= steps; ++step) {
        change(problem, step);
        Result again, anew;
        s.resolves.push_back(timed([&] {
            give(*solver, problem);
            again = solver->solve();
        }));
        s.fresh.push_back(timed([&] { anew = dorvqp::solve(problem, quiet()); }));
        s.compare(again, anew);
    }
    return s;
}

void giveVectors(dorvqp::Solver& solver, const Problem& p) { solver.updateVectors({p.q, p.l, p.u, p.lb, p.ub, p.r}); }
void giveValues(dorvqp::Solver& solver, const Problem& p) { solver.updateValues(p.P.values, p.A.values); }

// The MPC problem over x_1..x_N, u_0..u_{N-1}: min sum x'x + 0.1 u'u subject
// to x_{k+1} = A x_k + B u_k (x_0 given), |u| <= 1, |x| <= 5.
struct Mpc {
    int nx, nu, horizon;
    std::vector<double> A, B;   // nx x nx, nx x nu, column-major

    Mpc(int nx_, int nu_, int horizon_, std::mt19937& random) : nx(nx_), nu(nu_), horizon(horizon_) {
        std::normal_distribution<double> normal;
        A.resize(static_cast<std::size_t>(nx) * nx);
        B.resize(static_cast<std::size_t>(nx) * nu);
        for (double& a : A) a = normal(random) / std::sqrt(nx);
        for (double& b : B) b = normal(random);
        // Stable: an infinity norm of 0.95 bounds the spectral radius.
        double norm = 0.0;
        for (int i = 0; i < nx; ++i) {
            double row = 0.0;
            for (int j = 0; j < nx; ++j) row += std::fabs(A[i + j * nx]);
            norm = std::max(norm, row);
        }
        for (double& a : A) a *= 0.95 / norm;
    }
    int x(int k, int i) const { return (k - 1) * nx + i; }   // k = 1..N
    int u(int k, int i) const { return horizon * nx + k * nu + i; }

    Problem problem(const std::vector<double>& x0) const {
        Problem p;
        p.name = "mpc";
        p.n = horizon * (nx + nu);
        p.m = horizon * nx;
        std::vector<std::int64_t> pr, pc, ar, ac;
        std::vector<double> pv, av;
        for (int j = 0; j < p.n; ++j) {
            pr.push_back(j), pc.push_back(j), pv.push_back(j < horizon * nx ? 2.0 : 0.2);
        }
        for (int k = 0; k < horizon; ++k)
            for (int i = 0; i < nx; ++i) {
                const int row = k * nx + i;
                ar.push_back(row), ac.push_back(x(k + 1, i)), av.push_back(1.0);
                if (k > 0)
                    for (int j = 0; j < nx; ++j) ar.push_back(row), ac.push_back(x(k, j)), av.push_back(-A[i + j * nx]);
                for (int j = 0; j < nu; ++j) ar.push_back(row), ac.push_back(u(k, j)), av.push_back(-B[i + j * nx]);
            }
        p.P = dorvqp::SparseMatrix::fromTriplets(p.n, p.n, pr, pc, pv);
        p.A = dorvqp::SparseMatrix::fromTriplets(p.m, p.n, ar, ac, av);
        p.q.assign(static_cast<std::size_t>(p.n), 0.0);
        p.l.assign(static_cast<std::size_t>(p.m), 0.0);
        p.u = p.l;
        setInitialState(p, x0);
        p.lb.assign(static_cast<std::size_t>(p.n), -5.0);
        p.ub.assign(static_cast<std::size_t>(p.n), 5.0);
        for (int k = 0; k < horizon; ++k)
            for (int j = 0; j < nu; ++j) p.lb[u(k, j)] = -1.0, p.ub[u(k, j)] = 1.0;
        return p;
    }
    // The first block of dynamics rows: x_1 - B u_0 = A x_0.
    void setInitialState(Problem& p, const std::vector<double>& x0) const {
        for (int i = 0; i < nx; ++i) {
            double side = 0.0;
            for (int j = 0; j < nx; ++j) side += A[i + j * nx] * x0[j];
            p.l[i] = p.u[i] = side;
        }
    }
};

void mpcFamily(int steps, std::mt19937& random) {
    std::printf("linear MPC, the initial state moving each step (%d steps):\n", steps);
    std::normal_distribution<double> normal;
    for (const auto& [nx, nu, horizon] : {std::tuple{6, 3, 20}, {12, 4, 50}, {20, 8, 100}, {30, 10, 100}}) {
        const Mpc mpc(nx, nu, horizon, random);
        std::vector<double> x0(static_cast<std::size_t>(nx));
        for (double& v : x0) v = 2.0 * normal(random);
        const std::string name =
            "mpc nx" + std::to_string(nx) + " nu" + std::to_string(nu) + " N" + std::to_string(horizon);
        run(name, mpc.problem(x0), steps,
            [&](Problem& p, int) {
                // The plant moves on: the state after the first input, disturbed.
                for (double& v : x0) v = 0.9 * v + 0.3 * normal(random);
                mpc.setInitialState(p, x0);
            },
            giveVectors)
            .print();
    }
}

bool finite(double v) { return std::fabs(v) < dorvqp::infiniteBound; }

void perturbedSequences(const std::vector<std::string>& paths, int steps, std::mt19937& random) {
    std::uniform_real_distribution<double> uniform(-1.0, 1.0), outward(0.0, 1.0);
    std::printf("problems with q and the sides and bounds perturbed (updateVectors), then P and A (updateValues),"
                " %d steps each:\n", steps);
    for (const std::string& path : paths) {
        const Problem original = dorvqp::readProblem(path);
        const std::string name = path.substr(path.find_last_of('/') + 1);
        const auto moveOut = [&](std::vector<double>& lower, std::vector<double>& upper) {
            for (std::size_t i = 0; i < lower.size(); ++i) {
                if (lower[i] == upper[i]) continue;   // equalities stay
                if (finite(lower[i])) lower[i] -= 1e-4 * outward(random) * (1.0 + std::fabs(lower[i]));
                if (finite(upper[i])) upper[i] += 1e-4 * outward(random) * (1.0 + std::fabs(upper[i]));
            }
        };
        run(name + " vectors", original, steps,
            [&](Problem& p, int) {
                for (double& v : p.q) v *= 1.0 + 1e-3 * uniform(random);
                moveOut(p.l, p.u);
                moveOut(p.lb, p.ub);
            },
            giveVectors)
            .print();
        run(name + " values", original, steps,
            [&](Problem& p, int) {
                const double scale = 1.0 + 1e-3 * uniform(random);
                for (double& v : p.P.values) v *= scale;
                for (double& v : p.A.values) v *= 1.0 + 1e-4 * uniform(random);
            },
            giveValues)
            .print();
    }
}

}  // namespace

int main(int argc, char** argv) {
    int steps = 5;
    std::vector<std::string> paths;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--steps") == 0 && k + 1 < argc) steps = std::atoi(argv[++k]);
        else paths.push_back(argv[k]);
    }
    if (paths.empty())
        for (const char* name : kDefaultProblems) paths.push_back(std::string("../shared/data/qp/") + name);
    std::mt19937 random(27);
    std::printf("seconds; fresh and re-solve: medians over the steps\n");
    mpcFamily(steps, random);
    perturbedSequences(paths, steps, random);
    return 0;
}
