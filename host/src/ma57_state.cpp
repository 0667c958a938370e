// MUMPS work behind the factor object: the workspace retry loop, the choice
// of ordering by trial factorisations, solves and iterative refinement.
#include "ma57_state.h"

#include <algorithm>

#include "factorfaults_internal.h"

namespace {
// The first factorisation also factorises with the orderings predicted next
// cheapest: the predictions miss the delayed pivots of saddle-point matrices
// (up to 4x the predicted flops), which the factorisations' own statistics
// count.
// Beyond the second candidate, or 1.5x the cheapest prediction, trials
// changed no choice on the KKT set.
constexpr std::size_t kTrialFactorizations = 2;
constexpr double kTrialCostRatio = 1.5;
// Solutions whose backward error is above this are refined: interior-point
// matrices spread over 1e-8 come out of one solve at about 1e-12.
constexpr double kRefineAbove = 1.0e-13;
// The workspace percentage a factorisation starts from when its pivot
// threshold is above the last one's: twice MUMPS's default margin.
constexpr int kRaisedThresholdPercent = 40;
constexpr int kJobFactor = 2;
constexpr int kJobSolve = 3;

// What MUMPS's factorisation reports when its workspace ran short: the main
// integer array (-8), the main real array (-9, INFO(2) the entries missing
// when it stopped), the limit ICNTL(23) (-19, likewise) and the send and
// receive buffers (-17, -20). ICNTL(14) enlarges all of them; other errors
// (-13: the memory itself cannot be had, -10: singular) are not helped by it.
bool needsMoreWorkspace(int infog1) {
    return infog1 == -8 || infog1 == -9 || infog1 == -17 || infog1 == -19 || infog1 == -20;
}

// ICNTL(14) for the next attempt. MUMPS sizes its real array as INFO(8), the
// analysis's estimate, times 1 + ICNTL(14)/100. The percentage doubles, as it
// always has (the workspace a factorisation runs with is kept for the next
// ones, and its size is not neutral: MUMPS's pivoting then rounds
// differently); when MUMPS says how many entries were missing, it grows by
// twice that share of the estimate if that is more (what is missing when it
// stopped is a lower bound of what the rest needs), so that a large shortfall
// does not cost many attempts. Capped so that it stays an int.
int enlargedWorkspace(int percent, int infog1, int infog2, int info8) {
    constexpr std::int64_t kMaxPercent = 1000000;
    std::int64_t next = 2 * static_cast<std::int64_t>(percent);
    const std::int64_t missing = ma57::mumpsCount(infog2), estimate = ma57::mumpsCount(info8);
    if ((infog1 == -9 || infog1 == -19) && missing > 0 && estimate > 0) {
        const std::int64_t share = (200 * missing + estimate - 1) / estimate;
        next = std::max(next, percent + share);
    }
    return static_cast<int>(std::min(next, kMaxPercent));
}

template <typename T>
T* column(T* base, std::size_t n, std::int64_t c) {
    return base + static_cast<std::size_t>(c) * n;
}
}  // namespace

int MA57_RealLDLFactor::Impl::factorWithRetries(ma57::Analysis& with, double pivotThreshold, int maxAttempts) {
    ma57::MumpsInstance& mumps = *with.mumps;
    const int startPercent = with.workspacePercent;
    // A threshold above the one these factors were last made at delays
    // pivots that neither the analysis's estimate nor the last factorisation
    // saw (an interior-point KKT matrix late in its run: none at 1e-12, 81 000
    // of 181 000 at 0.01, 22.4M factor entries against 16.4M): the attempt
    // starts with room for them instead of running short first.
    if (with.lastThreshold > 0.0 && pivotThreshold > with.lastThreshold)
        with.workspacePercent = std::max(with.workspacePercent, kRaisedThresholdPercent);
    with.lastThreshold = pivotThreshold;
    int status = 0;
    lastAttempts = 0;
    lastShortage = 0;
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        ma57::pollStop("before a factorisation attempt");
        ++lastAttempts;
        ma57::bindMatrix(with, lower, values.data());
        mumps.cntl(1) = pivotThreshold;
        mumps.icntl(14) = with.workspacePercent;
        auto start = std::chrono::steady_clock::now();
        int detail = 0;
        status = mumps.run(kJobFactor);
        status = dorvhost::detail::workspaceFault(status, mumps.infog(2), detail);
        lastSeconds = ma57::secondsSince(start);
        lastDelayedPivots = mumps.infog(13);
        if (!needsMoreWorkspace(status)) return status;
        lastShortage = status;
        lastShortageDetail = detail;
        with.workspacePercent =
            enlargedWorkspace(with.workspacePercent, status, detail, with.workspaceEstimate);
    }
    // Enlarging did not help: do not keep it. (An attempt cut short on
    // purpose keeps it, for the retries that may follow.)
    if (maxAttempts >= ma57::kMaxAttempts) with.workspacePercent = startPercent;
    return status;
}

int MA57_RealLDLFactor::Impl::analyseAndFactor(double pivotThreshold) {
    auto start = std::chrono::steady_clock::now();
    int status = 0;
    std::vector<ma57::Analysis> candidates = ma57::analyseCandidates(lower, values.data(), status);
    orderingsCompared = static_cast<int>(candidates.size());
    analysesSeconds = ma57::secondsSince(start);

    // The choice rests on MUMPS's statistics alone, never on timings, so that
    // the same matrix always gets the same ordering (and the same null pivots).
    // A trial that runs short of its workspace has already cost more than
    // its analysis predicted (delayed pivots): the trials first get one
    // attempt each, and only when none of them factors are they retried.
    std::size_t kept = candidates.size();
    double keptCost = 0.0, keptSeconds = 0.0;
    int keptStatus = 0, keptAttempts = 0;
    auto tryCandidate = [&](std::size_t k, int attempts) {
        status = factorWithRetries(candidates[k], pivotThreshold, attempts);
        const double cost = status < 0 ? 0.0 : ma57::factoredCost(*candidates[k].mumps);
        if (status >= 0 && (kept == candidates.size() || cost < keptCost)) {
            if (kept < candidates.size()) candidates[kept].mumps.reset();   // its factors
            kept = k;
            keptCost = cost;
            keptSeconds = lastSeconds;
            keptStatus = status;
            keptAttempts = lastAttempts;
        } else if (status >= 0 || !needsMoreWorkspace(status) || attempts > 1) {
            candidates[k].mumps.reset();   // beaten, or failed for good
        }
    };
    // The trials: the candidates predicted cheapest, one attempt each.
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (k >= kTrialFactorizations || candidates[k].predictedCost > kTrialCostRatio * candidates[0].predictedCost)
            break;
        tryCandidate(k, 1);
    }
    // None factored within its workspace: every candidate in turn, now with
    // retries, until one does.
    for (std::size_t k = 0; k < candidates.size() && kept == candidates.size(); ++k)
        if (candidates[k].mumps) tryCandidate(k, ma57::kMaxAttempts);
    if (kept == candidates.size()) return status;
    analysis = std::move(candidates[kept]);
    // Trials are counted by their last attempt alone: a retry for workspace
    // is paid once, not at every factorisation.
    lastSeconds = keptSeconds;
    lastAttempts = keptAttempts;
    comparisonSeconds = ma57::secondsSince(start) - keptSeconds;
    return keptStatus;
}

int MA57_RealLDLFactor::Impl::solveInPlace(double* x, std::int64_t k) {
    if (definite) {
        cholesky->solveInPlace(x, k);
        return 0;
    }
    ma57::MumpsInstance& mumps = *analysis.mumps;
    ma57::bindMatrix(analysis, lower, values.data());
    DMUMPS_STRUC_C& id = mumps.id();
    id.rhs = x;
    id.nrhs = static_cast<MUMPS_INT>(k);
    id.lrhs = lower.n;
    int status = mumps.run(kJobSolve);
    id.rhs = nullptr;
    return status;
}

int MA57_RealLDLFactor::Impl::refine(const double* b, double* x, std::int64_t k, std::int64_t maxSteps) {
    const std::size_t n = static_cast<std::size_t>(lower.n);
    std::vector<double> berr(static_cast<std::size_t>(k));
    std::vector<double> residuals(n * static_cast<std::size_t>(k)), r, trial(n);
    double worst = 0.0;
    for (std::int64_t c = 0; c < k; ++c) {
        berr[c] = ma57::backwardError(lower, values.data(), normA, column(x, n, c),
                                      column(b, n, c), r);
        std::copy(r.begin(), r.end(), column(residuals.data(), n, c));
        worst = std::max(worst, berr[c]);
    }
    int status = 0;
    for (std::int64_t step = 0; step < maxSteps && worst > kRefineAbove; ++step) {
        status = solveInPlace(residuals.data(), k);   // residuals become corrections
        if (status < 0) return status;
        bool improved = false;
        worst = 0.0;
        for (std::int64_t c = 0; c < k; ++c) {
            const double* d = column(residuals.data(), n, c);
            double* xc = column(x, n, c);
            for (std::size_t i = 0; i < n; ++i) trial[i] = xc[i] + d[i];
            double e = ma57::backwardError(lower, values.data(), normA, trial.data(),
                                           column(b, n, c), r);
            if (e < berr[c]) {
                std::copy(trial.begin(), trial.end(), xc);
                berr[c] = e;
                improved = true;
            } else {
                ma57::backwardError(lower, values.data(), normA, xc, column(b, n, c), r);
            }
            std::copy(r.begin(), r.end(), column(residuals.data(), n, c));
            worst = std::max(worst, berr[c]);
        }
        if (!improved) break;
    }
    return status;
}
