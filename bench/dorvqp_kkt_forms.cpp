// The normal equations against the augmented system, side by side in one
// process, on LPs: the solver's own KKT system in each form, set up on the
// scaled model and factored for interior-point-like weights (z/s drawn
// log-uniformly from 1e-6 to 1e6, the same for both forms), then MUMPS in
// its positive-definite mode on the same normal matrix, called directly, for
// the choice of Cholesky. Printed per problem:
//   normal:    rows of N, the set-up (pattern, structure, analysis), one
//              factorisation, one solve, the factors' entries;
//   augmented: the first factorisation (its analysis and choice of
//              ordering), a later one, one solve, the factors' entries;
//   ratios augmented / normal of a factorisation, a solve and the entries;
//   cholesky:  N alone through the factor object's positive-definite mode
//              (CHOLMOD) and through MUMPS called directly (SYM = 1, its
//              automatic ordering): analysis and factorisation of each, and
//              MUMPS's factorisation over CHOLMOD's.
// Times are the best of --reps factorisations. Default problems: the
// Kennington set and the largest netlib LPs of ../shared/data/lp.
// Usage: bench_dorvqp_kkt_forms [--reps N] [FILE.mps[.gz] ...]
// Run it with OPENBLAS_NUM_THREADS=1 and OMP_THREAD_LIMIT=1 on a shared machine.
#include <dmumps_c.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dorvhost/host.h"
#include "dorvutil/eqnsolvers.h"
#include "hxlinalg.h"
#include "dorvqp/io.h"
#include "kkt_system.h"
#include "qp_data.h"
#include "qp_model.h"
#include "scaling.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

const char* const kDefault[] = {"kennington/cre-a",  "kennington/cre-b",  "kennington/cre-c",  "kennington/ken-07",
                                "kennington/ken-11", "kennington/ken-13", "kennington/ken-18", "kennington/osa-07",
                                "kennington/osa-14", "kennington/osa-30", "kennington/pds-02", "kennington/pds-06",
                                "kennington/pds-20", "netlib/qap15",      "netlib/maros-r7",   "netlib/fit2d",
                                "netlib/d6cube",     "netlib/pilotnov",   "netlib/woodw"};

struct FormTiming {
    double setup = 0.0, first = 0.0, factor = std::numeric_limits<double>::infinity(), solve = 0.0;
    std::int64_t entries = 0, rows = 0;
    bool ok = false;
};

// Weights of an iterate some way into a run: every inequality side's z/s.
dorvqp::KktMode iterateLikeMode(const dorvqp::QpModel& model, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> exponent(-6.0, 6.0);
    dorvqp::KktMode mode;
    mode.weight.assign(model.rows().size(), 0.0);
    for (std::size_t i = 0; i < model.rows().size(); ++i)
        if (model.rows()[i].gCount > 0) mode.weight[i] = std::pow(10.0, exponent(rng));
    return mode;
}

FormTiming time(const dorvqp::QpModel& model, dorvqp::KktForm form, int reps, std::vector<double>* normalValues,
                const dorvqp::NormalEquations** normal, std::unique_ptr<dorvqp::KktSystem>& keep) {
    FormTiming t;
    dorvqp::Settings settings;
    settings.kktForm = form;
    auto start = Clock::now();
    keep = std::make_unique<dorvqp::KktSystem>(model, settings);
    dorvqp::KktSystem& kkt = *keep;
    t.setup = since(start);
    start = Clock::now();
    if (!kkt.factor(iterateLikeMode(model, 1))) return t;
    t.first = since(start);
    for (int r = 0; r < reps; ++r) {
        start = Clock::now();
        if (!kkt.factor(iterateLikeMode(model, 2 + static_cast<unsigned>(r)))) return t;
        t.factor = std::min(t.factor, since(start));
    }
    std::vector<double> bx(static_cast<std::size_t>(model.n()), 1.0), tt(model.rows().size(), 1.0), x, w;
    start = Clock::now();
    kkt.solve(bx, tt, x, w);
    t.solve = since(start);
    t.entries = kkt.factorEntries();
    if (const dorvqp::NormalEquations* n = kkt.normalEquations()) {
        t.rows = n->rows();
        if (normalValues) *normalValues = n->values();
        if (normal) *normal = n;
    } else {
        t.rows = model.n() + model.mKkt();
    }
    t.ok = true;
    return t;
}

// A Cholesky of the normal matrix alone: analysis and the best factorisation.
struct Engine {
    double analysis = 0.0, factor = 0.0;
    bool ok = false;
};

// The factor object's positive-definite mode (CHOLMOD) on the normal matrix.
Engine factorObject(const dorvqp::ColumnProduct& pattern, const std::vector<double>& values, int reps) {
    Engine out;
    std::vector<double> a = values;
    std::vector<std::int64_t> jc = pattern.colStart(), ir = pattern.rowIndex();
    EqnSolverSparseLDL solver;
    solver.getFactor()->ICNTL(7) = 2;
    auto start = Clock::now();
    solver.init(static_cast<std::int64_t>(jc.size()) - 1, static_cast<std::int64_t>(jc.size()) - 1, a.data(), ir.data(),
                jc.data(), static_cast<std::int64_t>(a.size()));
    solver.symfactor();
    out.analysis = since(start);
    out.factor = std::numeric_limits<double>::infinity();
    for (int r = 0; r < reps; ++r) {
        start = Clock::now();
        solver.factor();
        out.factor = std::min(out.factor, since(start));
    }
    out.ok = solver.factorSuccessful();
    return out;
}

// Direct MUMPS, symmetric positive definite (SYM = 1, its automatic ordering),
// on the normal matrix.
Engine mumpsPositiveDefinite(const dorvqp::ColumnProduct& pattern, const std::vector<double>& values, int reps) {
    Engine out;
    std::vector<MUMPS_INT> irn, jcn;
    std::vector<double> a = values;
    const std::int64_t m = static_cast<std::int64_t>(pattern.colStart().size()) - 1;
    for (std::int64_t j = 0; j < m; ++j)
        for (std::int64_t k = pattern.colStart()[j]; k < pattern.colStart()[j + 1]; ++k) {
            irn.push_back(static_cast<MUMPS_INT>(pattern.rowIndex()[k] + 1));
            jcn.push_back(static_cast<MUMPS_INT>(j + 1));
        }
    DMUMPS_STRUC_C id;
    std::memset(&id, 0, sizeof id);
    id.comm_fortran = -987654;
    id.par = 1;
    id.sym = 1;
    id.job = -1;
    dmumps_c(&id);
    id.icntl[0] = id.icntl[1] = id.icntl[2] = -1;
    id.icntl[3] = 0;
    id.icntl[23] = 1;
    id.n = static_cast<MUMPS_INT>(m);
    id.nnz = static_cast<decltype(id.nnz)>(a.size());
    id.irn = irn.data();
    id.jcn = jcn.data();
    id.a = a.data();
    auto start = Clock::now();
    id.job = 1;
    dmumps_c(&id);
    out.analysis = since(start);
    out.factor = std::numeric_limits<double>::infinity();
    if (id.infog[0] >= 0) {
        for (int r = 0; r < reps; ++r) {
            start = Clock::now();
            id.job = 2;
            dmumps_c(&id);
            out.factor = std::min(out.factor, since(start));
        }
        out.ok = id.infog[0] >= 0;
    }
    id.job = -2;
    dmumps_c(&id);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int reps = 3;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc) reps = std::max(1, std::atoi(argv[++i]));
        else files.push_back(argv[i]);
    }
    if (files.empty())
        for (const char* name : kDefault) files.push_back(std::string(DORV_SOURCE_DIR) + "/../shared/data/lp/" + name + ".mps.gz");
    dorvhost::useOneOpenMpThread();
    std::printf("%-10s | %7s %8s %7s %7s %7s | %7s %8s %7s %7s %7s | %6s %6s %6s | %7s %7s %7s %7s %6s\n", "problem",
                "N rows", "L(N)", "setup_s", "fact_s", "solve_s", "K rows", "L(K)", "first_s", "fact_s", "solve_s", "fact",
                "solve", "mem", "chol_an", "chol_f", "mpd_an", "mpd_f", "mpd/ch");
    for (const std::string& file : files) {
        dorvqp::Problem problem;
        try {
            problem = dorvqp::readProblem(file);
        } catch (const std::exception& e) {
            std::printf("%s: %s\n", file.c_str(), e.what());
            continue;
        }
        dorvhost::HostScope scope;
        const dorvqp::QpData data = dorvqp::normalise(problem);
        const dorvqp::Settings defaults;
        dorvqp::QpModel model(data, dorvqp::equilibrate(data, defaults.ruizIterations, defaults.minScaleFactor,
                                                          defaults.maxScaleFactor));
        std::vector<double> values;
        const dorvqp::NormalEquations* normalEquations = nullptr;
        std::unique_ptr<dorvqp::KktSystem> normalSystem, augmentedSystem;
        const FormTiming n = time(model, dorvqp::KktForm::normalEquations, reps, &values, &normalEquations, normalSystem);
        const FormTiming a = time(model, dorvqp::KktForm::augmented, reps, nullptr, nullptr, augmentedSystem);
        Engine ch, pd;
        if (n.ok && normalEquations) {
            ch = factorObject(normalEquations->pattern(), values, reps);
            pd = mumpsPositiveDefinite(normalEquations->pattern(), values, reps);
        }
        std::string name = file.substr(file.find_last_of('/') + 1);
        name = name.substr(0, name.find('.'));
        std::printf("%-10s | %7lld %8.2e %7.3f %7.4f %7.4f | %7lld %8.2e %7.3f %7.4f %7.4f | %6.2f %6.2f %6.2f | %7.3f %7.4f %7.3f %7.4f %6.2f%s\n",
                    name.c_str(), static_cast<long long>(n.rows), static_cast<double>(n.entries), n.setup, n.factor,
                    n.solve, static_cast<long long>(a.rows), static_cast<double>(a.entries), a.first, a.factor,
                    a.solve, a.factor / n.factor, a.solve / n.solve,
                    static_cast<double>(a.entries) / static_cast<double>(n.entries), ch.analysis, ch.factor,
                    pd.analysis, pd.factor, pd.factor / ch.factor, n.ok && a.ok ? "" : "  (a form failed)");
        std::fflush(stdout);
    }
    return 0;
}
