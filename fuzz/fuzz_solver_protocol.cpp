// Random call sequences of the solver protocol on two EqnSolverSparseLDL
// objects that may share a factor object through copies. A model of the
// protocol predicts every state and every refused call; solves and statistics
// are checked against the matrix, which is symmetric and strictly diagonally
// dominant (so it is regular and its inertia is the signs of its diagonal).
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dorvhost/host.h"
#include "dorvutil/eqnsolvers.h"
#include "hxexception.h"
#include "fuzz_support.h"

namespace {

using State = IEqnSolver::IEqnSolverState;

// Lower triangle in compressed columns, diagonal first in each column.
struct Matrix {
    std::int64_t n = 0;
    std::vector<std::int64_t> ir, jc;
    std::vector<double> pr;

    // y = A*x with A symmetric, from its lower triangle.
    std::vector<double> times(const double* x) const {
        std::vector<double> y(n, 0.0);
        for (std::int64_t j = 0; j < n; ++j)
            for (std::int64_t k = jc[j]; k < jc[j + 1]; ++k) {
                y[ir[k]] += pr[k] * x[j];
                if (ir[k] != j) y[j] += pr[k] * x[ir[k]];
            }
        return y;
    }
    std::int64_t negativeDiagonal() const {
        std::int64_t count = 0;
        for (std::int64_t j = 0; j < n; ++j) count += pr[jc[j]] < 0;
        return count;
    }
};

void setValues(FuzzedDataProvider& in, Matrix& a) {
    for (std::int64_t j = 0; j < a.n; ++j)
        for (std::int64_t k = a.jc[j]; k < a.jc[j + 1]; ++k)
            a.pr[k] = a.ir[k] == j
                          ? (in.ConsumeBool() ? 1 : -1) * (a.n + in.ConsumeIntegralInRange<int>(1, 8) / 4.0)
                          : in.ConsumeIntegralInRange<int>(-4, 4) / 4.0;
}

Matrix makeMatrix(FuzzedDataProvider& in) {
    Matrix a;
    a.n = in.ConsumeIntegralInRange<std::int64_t>(1, 6);
    a.jc.push_back(0);
    for (std::int64_t j = 0; j < a.n; ++j) {
        a.ir.push_back(j);
        for (std::int64_t i = j + 1; i < a.n; ++i)
            if (in.ConsumeBool()) a.ir.push_back(i);
        a.jc.push_back(static_cast<std::int64_t>(a.ir.size()));
    }
    a.pr.resize(a.ir.size());
    setValues(in, a);
    return a;
}

// What a factor object holds, as far as the model knows.
struct Factor {
    enum Phase { none, analysed, factored, unknown } phase = none;
    Matrix values;   // the values of the last numeric factorisation
};

struct Model {
    std::unique_ptr<EqnSolverSparseLDL> solver[2];
    State state[2] = {IEqnSolver::notInitialized, IEqnSolver::notInitialized};
    bool described[2] = {false, false};   // init has handed it the matrix
    std::map<const MA57_RealLDLFactor*, Factor> factors;
    Factor& factorOf(int i) { return factors[solver[i]->getFactor()]; }
};

// Runs `call`, which must be refused by one of the library's checks: the one
// with this text, or any when `text` is null.
template <class Call>
void expectRefused(Call call, const char* text = nullptr) {
    try {
        call();
    } catch (const dorvhost::HostError& error) {
        if (error.identifier() != "dorv:dorvQelError:unhandledError" || (text && error.text() != text))
            DORV_FINDING();
        return;
    }
    DORV_FINDING();
}

// Runs `call` where the model cannot tell the outcome (a state set by hand
// over a factor object in another phase): it may fail, but only cleanly.
template <class Call>
bool tolerate(Call call) {
    try {
        call();
        return true;
    } catch (const dorvhost::HostError&) {
    } catch (const IUserException&) {
    }
    return false;
}

void solveAndCheck(FuzzedDataProvider& in, Model& m, int i, const Matrix& a) {
    const std::int64_t numb = in.ConsumeIntegralInRange<std::int64_t>(1, 3);
    OPTMatrix<double> rhs(a.n, numb, false), solution(a.n, numb, false);
    for (std::int64_t k = 0; k < a.n * numb; ++k)
        rhs.getRealValues()[k] = in.ConsumeIntegralInRange<int>(-8, 8) / 2.0;
    const char* notFactored = "Factorization not done yet; can not solve system.";
    if (m.state[i] < IEqnSolver::numericFactored) {
        expectRefused([&] { m.solver[i]->solve(solution, rhs, numb); }, notFactored);
        return;
    }
    const Factor& factor = m.factorOf(i);
    if (factor.phase != Factor::factored || !m.described[i]) {
        tolerate([&] { m.solver[i]->solve(solution, rhs, numb); });
        m.state[i] = m.solver[i]->getsolverState();
        return;
    }
    m.solver[i]->solve(solution, rhs, numb);
    m.state[i] = IEqnSolver::solved;
    for (std::int64_t c = 0; c < numb; ++c) {
        const double* x = solution.getRealValues() + c * a.n;
        const double* b = rhs.getRealValues() + c * a.n;
        const std::vector<double> ax = factor.values.times(x);
        for (std::int64_t r = 0; r < a.n; ++r)
            if (!(std::fabs(ax[r] - b[r]) <= 1e-9 * (1 + std::fabs(b[r])))) DORV_FINDING();
    }
}

void badShapes(FuzzedDataProvider& in, Model& m, int i, const Matrix& a) {
    const int which = in.ConsumeIntegralInRange<int>(0, 2);
    const std::uint64_t n = static_cast<std::uint64_t>(a.n);
    OPTMatrix<double> rhs(n, 2, false);
    OPTMatrix<double> solution(which == 0 ? n + 1 : n, which == 1 ? 3 : 2, false);
    const char* text = m.state[i] < IEqnSolver::numericFactored
                           ? "Factorization not done yet; can not solve system."
                           : which == 0   ? "RHS and solution vector must have same number of rows."
                             : which == 1 ? "RHS and solution vector must have same number of columns."
                                          : "RHS does not have 'numb' columns.";
    expectRefused([&] { m.solver[i]->solve(solution, rhs, 3); }, text);
}

void statistics(Model& m, int i, const Matrix& a) {
    const EqnSolverSparseLDL& s = *m.solver[i];
    std::int64_t rank = -1, negative = -1, nnzL = -1;
    double flops = -1;
    if (m.state[i] < IEqnSolver::numericFactored) {
        expectRefused([&] { s.rank(rank); }, "Factorization not done yet; can not get rank.");
        expectRefused([&] { s.numNegEigenValues(negative); },
                      "Factorization not done yet; can not get the number of negtative eigen values.");
        expectRefused([&] { s.getFlops(flops); }, "Factorization not done yet; can not get flop count.");
        expectRefused([&] { s.getNnzL(nnzL); }, "Factorization not done yet; can not get # non-zeros in L.");
        return;
    }
    s.rank(rank);
    s.numNegEigenValues(negative);
    s.getFlops(flops);
    s.getNnzL(nnzL);
    const Factor& factor = m.factorOf(i);
    if (factor.phase == Factor::factored &&
        (rank != a.n || negative != factor.values.negativeDiagonal() || nnzL < a.n || !(flops >= 0)))
        DORV_FINDING();
}

void step(FuzzedDataProvider& in, Model& m, Matrix& a) {
    const int i = in.ConsumeIntegralInRange<int>(0, 1);
    EqnSolverSparseLDL& s = *m.solver[i];
    switch (in.ConsumeIntegralInRange<int>(0, 11)) {
        case 0:
            s.init(a.n, a.n, a.pr.data(), a.ir.data(), a.jc.data(), static_cast<std::int64_t>(a.pr.size()));
            m.state[i] = IEqnSolver::initialized;
            m.described[i] = true;
            break;
        case 1:
            // The refused init still stores its arguments; only the column count differs.
            expectRefused([&] { s.init(a.n, a.n + 1, a.pr.data(), a.ir.data(), a.jc.data(),
                                       static_cast<std::int64_t>(a.pr.size())); },
                          "Equation solver must get a square matrix.");
            m.described[i] = true;
            break;
        case 2:
            if (m.state[i] < IEqnSolver::initialized) {
                expectRefused([&] { s.symfactor(); },
                              "Equation solver is not initialized; can not factor (symbolic).");
                break;
            }
            if (!m.described[i]) {
                // A state set by hand over no matrix: there is no pattern to analyse.
                expectRefused([&] { s.symfactor(); });
                break;
            }
            s.symfactor();
            m.state[i] = IEqnSolver::symbolicFactored;
            m.factorOf(i).phase = Factor::analysed;
            break;
        case 3:
            if (m.state[i] < IEqnSolver::symbolicFactored) {
                expectRefused([&] { s.factor(); },
                              "Symbolic factorization not done yet; can not factor (numerical).");
                break;
            }
            if (Factor& factor = m.factorOf(i); factor.phase == Factor::none ||
                                                 factor.phase == Factor::unknown || !m.described[i]) {
                // A state set by hand over no analysis or no matrix: there is
                // nothing to factor, so it may fail or give up, never claim factors.
                tolerate([&] { s.factor(); });
                m.state[i] = s.getsolverState();
                if (m.state[i] != IEqnSolver::numericFactored) {
                    factor.phase = Factor::unknown;   // the attempt may have dropped older factors
                    break;
                }
                if (factor.phase == Factor::none || !m.described[i]) DORV_FINDING();
                factor = Factor{Factor::factored, a};
                break;
            }
            s.factor();
            m.state[i] = IEqnSolver::numericFactored;
            m.factorOf(i) = Factor{Factor::factored, a};
            break;
        case 4:
        case 5:
            solveAndCheck(in, m, i, a);
            break;
        case 6:
            badShapes(in, m, i, a);
            break;
        case 7:
            statistics(m, i, a);
            break;
        case 8:
            expectRefused([&] { s.setApr(a.pr.data()); }, "setApr() method not defined");
            expectRefused([&] { s.setNnz(1); }, "setNnz() method not defined");
            break;
        case 9:
            // New values in the caller's array: the next factor reads them.
            setValues(in, a);
            break;
        case 10:
            m.state[i] = static_cast<State>(in.ConsumeIntegralInRange<int>(0, 6));
            s.setsolverState(m.state[i]);
            break;
        case 11: {
            const int j = 1 - i;
            if (in.ConsumeBool())
                *m.solver[j] = s;
            else
                m.solver[j] = std::make_unique<EqnSolverSparseLDL>(s);
            m.state[j] = m.state[i];
            m.described[j] = m.described[i];
            break;
        }
    }
    if (s.getsolverState() != m.state[i]) DORV_FINDING();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const dorvfuzz::LeakCheck leaks;
    {
        dorvhost::ConsoleCapture quiet;
        dorvhost::HostScope scope;
        Matrix a = makeMatrix(in);
        Model m;
        for (int i = 0; i < 2; ++i) {
            m.solver[i] = std::make_unique<EqnSolverSparseLDL>();
            m.factorOf(i) = Factor{};
        }
        // Longer sequences reach no new state and cost a factorisation per call.
        for (int calls = 0; calls < 32 && in.remaining_bytes() > 0; ++calls) step(in, m, a);
    }
    if (!leaks.clean()) DORV_FINDING();
    return 0;
}
