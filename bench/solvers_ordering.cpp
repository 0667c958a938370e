// The factor object's ordering choice against every ordering MUMPS offers,
// side by side in one run, on the KKT matrices of the largest QPs.
// For each matrix: the solver (init, symfactor, first factor: the whole
// choice of ordering, then refactorisations with the kept analysis), and
// direct MUMPS with each ordering (analysis, then factorisations). Printed per
// ordering: its analysis and factorisation times, and the ratios
//   choice / analysis: everything the solver spent before its kept
//                      factorisation (all analyses, trial factorisations)
//                      against that ordering's one analysis;
//   factor / factor:   the solver's refactorisation against that ordering's.
// METIS is not inside this MUMPS: its direct ordering is METIS's nested
// dissection of the whole graph handed in as a given ordering.
// Matrices: NAME is ../shared/data/qp/NAME, whose KKT matrix
// [P + I, A'; A, -0.01 I] is built (every row of A, bounds included); a path
// ending in .mtx is read as it is. Default: BOYD1 BOYD2 CONT-300 CVXQP3_L.
// Usage: bench_solvers_ordering [--reps N] [NAME|FILE.mtx ...]
// Run it with OPENBLAS_NUM_THREADS=1 on a shared machine.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "direct_mumps.h"
#include "dorvhost/factorreport.h"
#include "dorvutil/eqnsolvers.h"
#include "kkt_matrix.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Direct {
    const char* name;
    int icntl7;
};
const Direct kDirect[] = {{"amd", 0},  {"amf", 2},  {"scotch", 3}, {"pord", 4},
                          {"metis", 1}, {"qamd", 6}, {"auto", 7}};

struct Timing {
    double analysis = 0;
    double factor = std::numeric_limits<double>::infinity();
    double flops = 0;
    bool ok = false;
};

struct Chosen {
    Timing timing;
    double choice = 0;   // symfactor and everything the first factor spent choosing
    dorvhost::FactorReport report;
};

kkt::LowerCcs load(const std::string& name) {
    const bool file = name.size() > 4 && name.compare(name.size() - 4, 4, ".mtx") == 0;
    return file ? kkt::readLowerTriangle(name) : kkt::quasiDefiniteKkt("../shared/data/qp/" + name);
}

Chosen chooseAndFactor(kkt::LowerCcs& a, EqnSolverSparseLDL& solver) {
    Chosen c;
    solver.init(a.n, a.n, a.pr.data(), a.ir.data(), a.jc.data(), a.nnz());
    auto start = Clock::now();
    solver.symfactor();
    const double symfactor = since(start);
    solver.factor();
    c.timing.ok = solver.factorSuccessful();
    if (!c.timing.ok) return c;
    c.report = dorvhost::factorReport(*solver.getFactor());
    c.choice = symfactor + c.report.comparisonSeconds;
    c.timing.analysis = c.report.analysisSeconds;
    solver.getFlops(c.timing.flops);
    return c;
}

void measure(const std::string& name, int reps) {
    kkt::LowerCcs a = load(name);
    EqnSolverSparseLDL solver;
    Chosen chosen = chooseAndFactor(a, solver);
    if (!chosen.timing.ok) {
        std::printf("%s: the solver's factorisation failed\n", name.c_str());
        return;
    }
    std::vector<std::unique_ptr<dorvbench::DirectMumps>> direct;
    Timing timing[std::size(kDirect)];
    for (std::size_t k = 0; k < std::size(kDirect); ++k) {
        std::vector<MUMPS_INT> perm;
        if (kDirect[k].icntl7 == 1) {
            auto start = Clock::now();
            perm = dorvhost::metisPositions(a.ir.data(), a.jc.data(), a.n, a.nnz());
            timing[k].analysis = since(start);
        }
        direct.push_back(std::make_unique<dorvbench::DirectMumps>(a, kDirect[k].icntl7, perm));
        double seconds = 0;
        timing[k].ok = direct[k]->analyse(seconds);
        timing[k].analysis += seconds;
    }
    // Factorisations in turn, every repetition, so that they share the
    // machine's noise; an ordering 3x slower than the fastest is timed once.
    for (int r = 0; r < reps; ++r) {
        double fastest = chosen.timing.factor;
        for (const Timing& t : timing) fastest = std::min(fastest, t.factor);
        for (std::size_t k = 0; k < direct.size(); ++k) {
            Timing& t = timing[k];
            if (!t.ok || (r > 0 && t.factor > 3.0 * fastest)) continue;
            double s = 0;
            if ((t.ok = direct[k]->factor(s))) t.factor = std::min(t.factor, s);
            t.flops = direct[k]->factorFlops();
        }
        auto start = Clock::now();
        solver.factor();
        chosen.timing.factor = std::min(chosen.timing.factor, since(start));
    }

    double cheapest = std::numeric_limits<double>::infinity();
    for (const Timing& t : timing)
        if (t.ok) cheapest = std::min(cheapest, t.analysis);
    std::printf("\n%s: n=%lld nnz=%lld; chosen %s after %d analyses; choice %.3f s = %.2fx the "
                "cheapest direct analysis (its analyses %.3f s = %.2fx)\n",
                name.c_str(), static_cast<long long>(a.n), static_cast<long long>(a.nnz()),
                chosen.report.orderingLabel, chosen.report.orderingsCompared, chosen.choice,
                chosen.choice / cheapest, chosen.report.analysesSeconds,
                chosen.report.analysesSeconds / cheapest);
    std::printf("  %-8s %10s %10s %10s | %15s %15s\n", "ordering", "analyse_s", "factor_s",
                "flops", "choice/analyse", "factor/factor");
    std::printf("  %-8s %10.3f %10.3f %10.3e |\n", "chosen", chosen.choice, chosen.timing.factor,
                chosen.timing.flops);
    for (std::size_t k = 0; k < std::size(kDirect); ++k) {
        const Timing& t = timing[k];
        if (!t.ok) {
            std::printf("  %-8s failed\n", kDirect[k].name);
            continue;
        }
        std::printf("  %-8s %10.3f %10.3f %10.3e | %15.3f %15.3f\n", kDirect[k].name, t.analysis,
                    t.factor, t.flops, chosen.choice / t.analysis, chosen.timing.factor / t.factor);
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    auto [reps, names] = dorvbench::benchArgs(argc, argv, 1);
    if (names.empty()) names = {"BOYD1", "BOYD2", "CONT-300", "CVXQP3_L"};
    try {
        for (const std::string& name : names) measure(name, reps);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_solvers_ordering: %s\n", e.what());
        return 1;
    }
    return 0;
}
