// kkt-factor FILE.mtx|QPDIR [--reps N] [--stats]
//
// Reads a symmetric Matrix Market matrix (lower triangle stored), or builds
// the quasi-definite KKT matrix [P + I, A'; A, -0.01 I] of a QP directory
// (P.mtx and A.mtx, as in the shared data's qp/), drives
// EqnSolverSparseLDL through init, symfactor, factor and the solve of
// A x = A*1, and prints one line:
//   n=.. nnz=.. rank=.. neg=.. nnzL=.. flops=.. analyse_s=.. factor_s=.. solve_s=.. berr=..
// nnz counts the stored entries of the lower triangle; berr is the normwise
// backward error ||b - A x||inf / (||A||inf ||x||inf + ||b||inf) with the full
// symmetric A. Times are the best of N runs of the whole sequence (N = 1 by
// default): analyse_s is symfactor plus the analysis and ordering choice that
// the factor object defers to the first factorisation; factor_s is one
// numeric factorisation with that analysis; solve_s one solve. --stats adds
// to the line
//   procs=.. ordering=.. analysis=seq|par mem_max_mb=.. mem_total_mb=..
// the processes factorising (mpirun -np), the ordering kept, whether MUMPS
// analysed in parallel, and the factorisation's memory on the process that
// used most and on all together.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <string>

#include "dorvhost/factorreport.h"
#include "dorvhost/host.h"
#include "dorvhost/parallel_session.h"
#include "dorvutil/eqnsolvers.h"
#include "hxexception.h"
#include "kkt_matrix.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int usage() {
    std::fprintf(stderr, "usage: kkt-factor FILE.mtx|QPDIR [--reps N] [--stats]\n");
    return 2;
}

struct Result {
    std::int64_t rank = 0, neg = 0, nnzL = 0;
    double flops = 0, analyse = 0, factor = 0, solve = 0, berr = 0;
    dorvhost::FactorReport report;
};

// One run of the whole sequence; false when the factorisation gave up.
bool runOnce(kkt::LowerCcs& a, const std::vector<double>& b, Result& r) {
    const std::uint64_t n = static_cast<std::uint64_t>(a.n);
    EqnSolverSparseLDL solver;
    solver.init(a.n, a.n, a.pr.data(), a.ir.data(), a.jc.data(), a.nnz());
    auto start = Clock::now();
    solver.symfactor();
    double symfactor = since(start);
    solver.factor();
    if (!solver.factorSuccessful()) return false;
    r.analyse = symfactor + dorvhost::factorReport(*solver.getFactor()).comparisonSeconds;
    start = Clock::now();
    solver.factor();
    r.factor = since(start);
    if (!solver.factorSuccessful()) return false;

    OPTMatrix<double> rhs(n, 1, false), x(n, 1, false);
    std::copy(b.begin(), b.end(), rhs.getRealValues());
    start = Clock::now();
    solver.solve(x, rhs, 1);
    r.solve = since(start);
    r.berr = kkt::backwardError(a, x.getRealValues(), rhs.getRealValues(), 1);
    solver.rank(r.rank);
    solver.numNegEigenValues(r.neg);
    solver.getNnzL(r.nnzL);
    solver.getFlops(r.flops);
    r.report = dorvhost::factorReport(*solver.getFactor());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    dorvhost::ParallelSession session(argc, argv);
    const char* path = nullptr;
    long reps = 1;
    bool stats = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reps") == 0) {
            if (i + 1 >= argc) return usage();
            char* end = nullptr;
            reps = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || reps < 1) return usage();
        } else if (std::strcmp(argv[i], "--stats") == 0) {
            stats = true;
        } else if (!path && argv[i][0] != '-') {
            path = argv[i];
        } else {
            return usage();
        }
    }
    if (!path) return usage();

    const bool qp = std::filesystem::is_directory(path);
    if (qp && !std::filesystem::exists(std::filesystem::path(path) / "P.mtx")) {
        std::fprintf(stderr, "kkt-factor: %s: is a directory without P.mtx\n", path);
        return 1;
    }
    try {
        kkt::LowerCcs a = qp ? kkt::quasiDefiniteKkt(path) : kkt::readLowerTriangle(path);
        std::vector<double> b = kkt::symmetricTimes(a, std::vector<double>(static_cast<std::size_t>(a.n), 1.0));
        Result best;
        best.analyse = best.factor = best.solve = std::numeric_limits<double>::infinity();
        for (long rep = 0; rep < reps; ++rep) {
            Result r;
            if (!runOnce(a, b, r)) {
                std::fprintf(stderr, "kkt-factor: %s: the factorisation failed\n", path);
                return 1;
            }
            best.rank = r.rank;
            best.neg = r.neg;
            best.nnzL = r.nnzL;
            best.flops = r.flops;
            best.berr = r.berr;
            best.report = r.report;
            best.analyse = std::min(best.analyse, r.analyse);
            best.factor = std::min(best.factor, r.factor);
            best.solve = std::min(best.solve, r.solve);
        }
        std::printf(
            "n=%lld nnz=%lld rank=%lld neg=%lld nnzL=%lld flops=%.3e analyse_s=%.6f "
            "factor_s=%.6f solve_s=%.6f berr=%.3e",
            static_cast<long long>(a.n), static_cast<long long>(a.nnz()),
            static_cast<long long>(best.rank), static_cast<long long>(best.neg),
            static_cast<long long>(best.nnzL), best.flops, best.analyse, best.factor, best.solve,
            best.berr);
        if (stats) {
            const dorvhost::FactorReport& f = best.report;
            std::printf(" procs=%d ordering=%s analysis=%s mem_max_mb=%d mem_total_mb=%d\n",
                        session.processes(), dorvhost::orderingName(f.ordering),
                        f.analysisKind == 2 ? "par" : "seq", f.factorMemoryMaxMB,
                        f.factorMemoryTotalMB);
        }
        std::printf("\n");
    } catch (const dorvhost::HostError& e) {
        std::fprintf(stderr, "kkt-factor: %s: %s\n", path, e.text().c_str());
        return 1;
    } catch (const IUserException& e) {
        std::fprintf(stderr, "kkt-factor: %s: %s\n", path, e.message().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kkt-factor: %s\n", e.what());
        return 1;
    }
    return 0;
}
