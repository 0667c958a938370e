// EqnSolverSparseLDL against MUMPS called directly, on the KKT matrices of the
// shared data, side by side in one run. For every matrix and every MUMPS
// ordering, direct MUMPS analyses (with the values, as a direct user would),
// factors and solves; the solver then runs init, symfactor, factor and solve.
// Printed ratios (solver / direct):
//   analysis: the solver's kept analysis vs one direct analysis with the
//             ordering it chose; the cost of comparing orderings apart;
//   factor:   a refactorisation vs the fastest direct ordering;
//   solve:    vs the direct solve with the same ordering.
// Times are the best of --reps runs (3 by default; more for matrices that
// factor in under 0.1 s); direct orderings 3x slower than the fastest are
// timed once.
// Usage: bench_solvers_kkt [--reps N] [NAME ...]   (NAME as in kkt/NAME.mtx)
// On a loaded machine run it with OPENBLAS_NUM_THREADS=1: BLAS threads that
// wait for cores make every factorisation many times slower and noisy.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dorvhost/factorreport.h"
#include "direct_mumps.h"
#include "dorvutil/eqnsolvers.h"
#include "kkt_matrix.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Timing {
    double analysis = 0, factor = std::numeric_limits<double>::infinity(),
           solve = std::numeric_limits<double>::infinity();
    int ordering = -1;
    bool ok = false;
};

const int kOrderings[] = {0, 2, 3, 4, 6, 7};   // AMD, AMF, Scotch, PORD, QAMD, automatic
const char* kOrderingNames[] = {"amd", "amf", "scotch", "pord", "qamd", "auto"};

// One matrix: every direct ordering and the solver, analysed once, then
// factorised and solved in turn each repetition so that they share the
// machine's noise.
struct Measured {
    Timing direct[std::size(kOrderings)];
    Timing ours;
    double berr = 0;
    dorvhost::FactorReport report;
};

Measured measure(kkt::LowerCcs& a, const std::vector<double>& b, int reps) {
    Measured m;
    std::vector<std::unique_ptr<dorvbench::DirectMumps>> direct;
    for (std::size_t k = 0; k < std::size(kOrderings); ++k) {
        direct.push_back(std::make_unique<dorvbench::DirectMumps>(a, kOrderings[k]));
        m.direct[k].ok = direct[k]->analyse(m.direct[k].analysis);
        m.direct[k].ordering = direct[k]->orderingUsed();
    }
    EqnSolverSparseLDL solver;
    solver.init(a.n, a.n, a.pr.data(), a.ir.data(), a.jc.data(), a.nnz());
    auto start = Clock::now();
    solver.symfactor();
    double symfactor = since(start);
    solver.factor();   // the analysis waits for the first values
    m.ours.ok = solver.factorSuccessful();
    if (!m.ours.ok) return m;
    m.report = dorvhost::factorReport(*solver.getFactor());
    m.ours.analysis = symfactor + m.report.analysisSeconds;
    m.ours.ordering = m.report.ordering;

    const std::uint64_t n = static_cast<std::uint64_t>(a.n);
    OPTMatrix<double> rhs(n, 1, false), x(n, 1, false);
    std::copy(b.begin(), b.end(), rhs.getRealValues());
    // Small matrices factor in a millisecond, where the machine's noise is
    // largest: they get more repetitions, up to kMaxReps.
    constexpr int kMaxReps = 50;
    constexpr double kMinSeconds = 0.25;   // of the solver's factorisations
    double spent = 0;
    for (int r = 0; r < reps || (r < kMaxReps && spent < kMinSeconds); ++r) {
        double fastest = std::numeric_limits<double>::infinity();
        for (const Timing& t : m.direct) fastest = std::min(fastest, t.factor);
        for (std::size_t k = 0; k < direct.size(); ++k) {
            Timing& t = m.direct[k];
            // An ordering 3x slower than the fastest cannot become the best:
            // timed once only, which keeps the run short.
            if (r > 0 && t.factor > 3.0 * fastest) continue;
            double s = 0;
            if (t.ok && (t.ok = direct[k]->factor(s))) t.factor = std::min(t.factor, s);
            std::vector<double> xd = b;
            if (t.ok && (t.ok = direct[k]->solve(xd, s))) t.solve = std::min(t.solve, s);
        }
        start = Clock::now();
        solver.factor();
        const double factorSeconds = since(start);
        spent += factorSeconds;
        m.ours.factor = std::min(m.ours.factor, factorSeconds);
        start = Clock::now();
        solver.solve(x, rhs, 1);
        m.ours.solve = std::min(m.ours.solve, since(start));
    }
    m.berr = kkt::backwardError(a, x.getRealValues(), b.data(), 1);
    return m;
}

std::vector<std::string> allNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".mtx") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    auto [reps, names] = dorvbench::benchArgs(argc, argv, 3);
    const std::string dir = "../shared/data/kkt";
    if (!std::filesystem::is_directory(dir)) {
        std::fprintf(stderr, "no %s (run from the project root)\n", dir.c_str());
        return 1;
    }
    if (names.empty()) names = allNames(dir);

    std::printf("%-14s %7s %-16s %-7s %9s %9s %9s | %8s %8s %8s %8s\n", "matrix", "n", "chosen",
                "bestDir", "factor_s", "bestDir_s", "berr", "analysis", "compare", "factor",
                "solve");
    double sumLogA = 0, sumLogF = 0, sumLogS = 0, totalOurs = 0, totalBest = 0, totalCompare = 0,
           totalAnalysis = 0;
    int counted = 0;
    for (const std::string& name : names) {
        kkt::LowerCcs a = kkt::readLowerTriangle(dir + "/" + name + ".mtx");
        std::vector<double> ones(static_cast<std::size_t>(a.n), 1.0);
        std::vector<double> b = kkt::symmetricTimes(a, ones);

        Measured m = measure(a, b, reps);
        const Timing* direct = m.direct;
        const Timing& ours = m.ours;
        if (!ours.ok) {
            std::printf("%-14s solver failed\n", name.c_str());
            continue;
        }
        std::size_t best = 0, same = std::size(kOrderings);
        for (std::size_t k = 0; k < std::size(kOrderings); ++k) {
            if (!direct[k].ok) continue;
            if (!direct[best].ok || direct[k].factor < direct[best].factor) best = k;
            if (kOrderings[k] == ours.ordering && same == std::size(kOrderings)) same = k;
        }
        // A given ordering has no direct counterpart (MUMPS here has no METIS
        // inside): its analysis is compared with the fastest direct one's.
        const Timing& sameDirect = direct[same < std::size(kOrderings) ? same : best];
        double rA = ours.analysis / sameDirect.analysis;
        double rC = (m.report.comparisonSeconds - m.report.analysisSeconds) / sameDirect.analysis;
        double rF = ours.factor / direct[best].factor;
        double rS = ours.solve / sameDirect.solve;
        std::printf("%-14s %7lld %-16s %-7s %9.4f %9.4f %9.2e | %8.2f %8.2f %8.2f %8.2f\n",
                    name.c_str(), static_cast<long long>(a.n),
                    m.report.orderingLabel, kOrderingNames[best], ours.factor,
                    direct[best].factor, m.berr, rA, rC, rF, rS);
        std::fflush(stdout);
        sumLogA += std::log(rA);
        sumLogF += std::log(rF);
        sumLogS += std::log(rS);
        totalOurs += ours.factor;
        totalBest += direct[best].factor;
        totalAnalysis += sameDirect.analysis;
        totalCompare += m.report.comparisonSeconds - m.report.analysisSeconds;
        ++counted;
    }
    if (counted == 0) return 1;
    std::printf("\ngeometric mean ratios over %d matrices: analysis %.3f, factor %.3f, solve %.3f\n",
                counted, std::exp(sumLogA / counted), std::exp(sumLogF / counted),
                std::exp(sumLogS / counted));
    std::printf("whole set: factor %.3f s vs best direct %.3f s (ratio %.3f); comparing orderings "
                "%.3f s extra (%.2fx one direct analysis each)\n",
                totalOurs, totalBest, totalOurs / totalBest, totalCompare, totalCompare / totalAnalysis);
    return 0;
}
