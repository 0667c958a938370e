// MA57_RealLDLFactor over MUMPS: the object's phases, their checks and
// failures, and the MA57-named statistics (the MUMPS work is in ma57_state).
#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "dorvhost/factorreport.h"
#include "factorfaults_internal.h"
#include "host_internal.h"
#include "hxexception.h"
#include "ma57_state.h"

namespace ma57 {
const char* const tooManyAttemptsId = "KORVEX:symIndefFactor:tooManyAttempts";
const char* const solveErrorId = "KORVEX:symIndefFactor:solveError";
const char* const invalidPatternId = "KORVEX:symIndefFactor:invalidPattern";
const char* const stoppedId = "KORVEX:symIndefFactor:stopped";
}  // namespace ma57

namespace {
constexpr double kDefaultPivotThreshold = 0.01;
// The positive-definite mode's null pivots: at most this share of their
// row's diagonal entry (the indefinite mode's threshold is relative to the
// scaled matrix's norm, CNTL(3) of MUMPS).
constexpr double kDefaultNullPivotShare = 1e-10;
constexpr std::int64_t kDefaultRefinementSteps = 2;
constexpr std::int64_t kNoFactors = -3;      // INFO(1) of a solve without factors (as MUMPS)
// INFO(1) of values that are not all finite. MUMPS would take them and report
// a NaN pivot as a null one: a rank, and solutions, that mean nothing.
constexpr std::int64_t kNotFinite = -10;     // MUMPS's code for a matrix it cannot factor
constexpr std::int64_t kStopped = -1000;     // no MUMPS code: the caller asked to stop
// INFO(1) of a positive-definite factorisation that met a pivot at or below
// zero, and of one that ran out of memory (MUMPS's codes for the like).
constexpr std::int64_t kNotPositiveDefinite = -6;
constexpr std::int64_t kOutOfMemory = -13;
// ICNTL(7): threshold pivoting (the default), or none for a matrix the
// caller knows to be positive definite (a Cholesky factorisation).
constexpr std::int64_t kThresholdPivoting = 1;
constexpr std::int64_t kPositiveDefinite = 2;
// ICNTL(6) in the positive-definite mode: the analysis's ordering.
constexpr std::int64_t kMinimumDegreeOnly = 2;
constexpr std::int64_t kAutomaticOrdering = 5;

void clearFactorStatistics(MA57_RealLDLFactor& f) {
    f.INFO(14) = 0;
    f.INFO(24) = 0;
    f.INFO(25) = 0;
    f.RINFO(4) = 0.0;
}

[[noreturn]] void outOfMemory(MA57_RealLDLFactor& f, const char* what) {
    f.INFO(1) = kOutOfMemory;
    throw IUserException(ma57::tooManyAttemptsId, std::string("The ") + what + " ran out of memory.");
}
// The positive-definite mode's factorisation, after the checks every mode
// shares. INFO(24) is 0: a factorisation either meets only positive pivots
// or fails; INFO(25) counts the pivots that are not null.
void factorDefinite(MA57_RealLDLFactor& f, MA57_RealLDLFactor::Impl& s) {
    bool definite = false;
    try {
        ma57::pollStop("before a factorisation attempt");
        s.lastAttempts = 1;
        const auto start = std::chrono::steady_clock::now();
        definite = s.cholesky->factor(s.values, f.CNTL(2));
        s.lastSeconds = ma57::secondsSince(start);
    } catch (const ma57::StopRequest& stop) {
        f.INFO(1) = kStopped;
        throw IUserException(ma57::stoppedId, std::string("The factorisation was stopped on request ") + stop.where +
                                                  "; the object holds no factors.");
    } catch (const std::bad_alloc&) {
        outOfMemory(f, "factorisation");
    }
    if (!definite) {
        f.INFO(1) = kNotPositiveDefinite;
        throw IUserException(ma57::tooManyAttemptsId, "The matrix is not positive definite.");
    }
    f.INFO(1) = 0;
    s.normA = -1.0;
    f.INFO(14) = s.cholesky->forecastEntries();
    f.INFO(24) = 0;
    f.INFO(25) = s.lower.n - s.cholesky->nullPivots();
    f.RINFO(4) = s.cholesky->forecastFlops();
    s.factored = true;
}
}  // namespace

// The factor object's memory (the object, the kept pattern, the factors, the
// solve workspace) is host memory: each of those allocations counts as one, so
// fault injection can fail it as a host out of memory would.
MA57_RealLDLFactor::MA57_RealLDLFactor() : impl_(nullptr) {
    dorvhost::countAllocation();
    impl_ = new Impl;
    cntl_[1] = kDefaultPivotThreshold;
    cntl_[2] = kDefaultNullPivotShare;
    icntl_[6] = kAutomaticOrdering;
    icntl_[7] = kThresholdPivoting;
    icntl_[9] = kDefaultRefinementSteps;
}

MA57_RealLDLFactor::~MA57_RealLDLFactor() { delete impl_; }

void MA57_RealLDLFactor::symbolicFactorization(const std::int64_t* ir, const std::int64_t* jc,
                                               std::int64_t n, std::int64_t nnz,
                                               const std::int64_t* perm) {
    Impl& s = *impl_;
    // Whatever happens below, the previous pattern, analysis and factors are gone.
    s.patternKept = false;
    s.factored = false;
    s.analysis = ma57::Analysis();
    s.cholesky.reset();
    s.definite = false;
    clearFactorStatistics(*this);
    INFO(9) = 0;
    RINFO(2) = 0.0;
    dorvhost::detail::fireFactorFault(dorvhost::FactorPhase::analysis, *this);
    if (perm) throw IUserException(ma57::invalidPatternId, "A given ordering is not supported.");
    dorvhost::countAllocation();
    s.lower = ma57::lowerTriangle(ir, jc, n, nnz);
    if (ICNTL(7) == kPositiveDefinite) {
        // Without pivoting the pattern alone fixes the factors: the analysis
        // runs now, and forecasts the factorisation (RINFO(2) flops, INFO(9)
        // entries) for a caller choosing between systems.
        if (n > 0) {
            try {
                s.cholesky = std::make_unique<ma57::Cholesky>(s.lower, ICNTL(6) == kMinimumDegreeOnly);
            } catch (const std::bad_alloc&) {
                outOfMemory(*this, "analysis");
            }
            RINFO(2) = s.cholesky->forecastFlops();
            INFO(9) = s.cholesky->forecastEntries();
        }
        s.definite = true;
    }
    // Otherwise the analysis waits for the first values: with them MUMPS
    // matches the 2x2 pivots of saddle-point matrices and orders far better.
    s.patternKept = true;
    INFO(1) = 0;
}

void MA57_RealLDLFactor::numericFactorization(const double* values) {
    Impl& s = *impl_;
    s.factored = false;
    clearFactorStatistics(*this);
    dorvhost::detail::fireFactorFault(dorvhost::FactorPhase::numericFactorization, *this);
    if (!s.patternKept) {
        INFO(1) = kNoFactors;
        throw IUserException(ma57::tooManyAttemptsId, "No pattern analysed to factor with.");
    }
    if (!values && s.lower.entries() > 0) {
        INFO(1) = kNoFactors;
        throw IUserException(ma57::tooManyAttemptsId, "No values to factor.");
    }
    if (s.definite && s.lower.n > 0 && s.lower.entries() == 0) {
        INFO(1) = kNotPositiveDefinite;
        throw IUserException(ma57::tooManyAttemptsId, "The matrix is not positive definite.");
    }
    if (s.lower.entries() == 0) {
        // The zero matrix (MUMPS takes no matrix without entries): every
        // pivot is null, the rank is 0.
        INFO(1) = 0;
        s.factored = true;
        return;
    }
    dorvhost::countAllocation();
    if (!s.lower.gather(values, s.values)) {
        INFO(1) = kNotFinite;
        throw IUserException(ma57::tooManyAttemptsId, "The matrix has a value that is not finite.");
    }
    if (s.definite) {
        factorDefinite(*this, s);
        return;
    }
    int status = 0;
    try {
        status = s.analysis.mumps ? s.factorWithRetries(s.analysis, CNTL(1), ma57::kMaxAttempts)
                                  : s.analyseAndFactor(CNTL(1));
    } catch (const ma57::StopRequest& stop) {
        INFO(1) = kStopped;
        throw IUserException(ma57::stoppedId, std::string("The factorisation was stopped on request ") +
                                                  stop.where + "; the object holds no factors.");
    }
    INFO(1) = status;
    if (status < 0) {
        throw IUserException(ma57::tooManyAttemptsId,
                             "The factorisation failed (MUMPS error " + std::to_string(status) +
                                 ").");
    }
    ma57::MumpsInstance& mumps = *s.analysis.mumps;
    s.normA = -1.0;   // computed by the first solve that needs it
    INFO(14) = ma57::mumpsCount(mumps.infog(29));
    INFO(24) = mumps.infog(12);
    INFO(25) = static_cast<std::int64_t>(s.lower.n) - mumps.infog(28);
    RINFO(4) = mumps.rinfog(3);
    s.factored = true;
}

double MA57_RealLDLFactor::solve(const double* rhs, std::int64_t k, double* x) {
    Impl& s = *impl_;
    if (!s.factored) {
        INFO(1) = kNoFactors;
        throw IUserException(ma57::solveErrorId, "No factors to solve with.");
    }
    if (k < 0 || ((!rhs || !x) && k > 0 && s.lower.n > 0)) {
        INFO(1) = kNoFactors;
        throw IUserException(ma57::solveErrorId, "Invalid right-hand sides.");
    }
    dorvhost::detail::fireFactorFault(dorvhost::FactorPhase::solve, *this);
    std::int64_t count = k * s.lower.n;
    if (count == 0) {
        INFO(1) = 0;
        return 0.0;
    }
    if (k > std::numeric_limits<MUMPS_INT>::max()) {
        INFO(1) = kNoFactors;
        throw IUserException(ma57::solveErrorId, "Too many right-hand sides.");
    }
    if (s.normA < 0.0) s.normA = ma57::normInf(s.lower, s.values.data());
    if (s.normA == 0.0) {
        // The zero matrix (no stored entries, or only zeros): every pivot is
        // null, and as for any null pivot its direction is left out of the
        // solution. (MUMPS would fix each pivot to one of the scaled matrix.)
        std::fill(x, x + count, 0.0);
        INFO(1) = 0;
        return 0.0;
    }
    dorvhost::countAllocation();
    // rhs may be x itself: the refinement needs b after x overwrote it.
    std::vector<double> b(rhs, rhs + count);
    std::copy(b.begin(), b.end(), x);
    int status = s.solveInPlace(x, k);
    if (status >= 0 && ICNTL(9) > 0) status = s.refine(b.data(), x, k, ICNTL(9));
    INFO(1) = status;
    if (status < 0) {
        throw IUserException(ma57::solveErrorId,
                             "The solve failed (MUMPS error " + std::to_string(status) + ").");
    }
    return static_cast<double>(status);
}

namespace {
template <typename T>
T& slot(T* slots, int size, int i, const char* name) {
    if (i < 1 || i > size) throw std::out_of_range(std::string(name) + " has no slot " + std::to_string(i));
    return slots[i];
}
}  // namespace

std::int64_t& MA57_RealLDLFactor::INFO(int i) { return slot(info_, kInfoSlots, i, "INFO"); }
std::int64_t MA57_RealLDLFactor::INFO(int i) const {
    return slot(const_cast<std::int64_t*>(info_), kInfoSlots, i, "INFO");
}
double& MA57_RealLDLFactor::RINFO(int i) { return slot(rinfo_, kRinfoSlots, i, "RINFO"); }
double MA57_RealLDLFactor::RINFO(int i) const {
    return slot(const_cast<double*>(rinfo_), kRinfoSlots, i, "RINFO");
}
double& MA57_RealLDLFactor::CNTL(int i) { return slot(cntl_, kCntlSlots, i, "CNTL"); }
double MA57_RealLDLFactor::CNTL(int i) const {
    return slot(const_cast<double*>(cntl_), kCntlSlots, i, "CNTL");
}
std::int64_t& MA57_RealLDLFactor::ICNTL(int i) { return slot(icntl_, kIcntlSlots, i, "ICNTL"); }
std::int64_t MA57_RealLDLFactor::ICNTL(int i) const {
    return slot(const_cast<std::int64_t*>(icntl_), kIcntlSlots, i, "ICNTL");
}

namespace dorvhost {

FactorReport factorReport(const MA57_RealLDLFactor& factor) {
    const MA57_RealLDLFactor::Impl& s = *factor.internals();
    FactorReport r;
    r.ordering = s.analysis.mumps ? s.analysis.ordering : -1;
    r.orderingLabel = s.analysis.mumps ? s.analysis.label : "none";
    r.orderingsCompared = s.orderingsCompared;
    r.treeNodes = s.analysis.mumps ? s.analysis.mumps->infog(6) : 0;
    r.analysisSeconds = s.analysis.seconds;
    r.analysesSeconds = s.analysesSeconds;
    r.comparisonSeconds = s.comparisonSeconds;
    r.factorAttempts = s.lastAttempts;
    r.workspacePercent = s.analysis.mumps ? s.analysis.workspacePercent : 0;
    if (s.analysis.mumps) {
        r.factorMemoryMaxMB = s.analysis.mumps->infog(21);
        r.factorMemoryTotalMB = s.analysis.mumps->infog(22);
        r.analysisKind = s.analysis.mumps->infog(32);
    }
    r.workspaceEstimate = s.analysis.mumps ? ma57::mumpsCount(s.analysis.workspaceEstimate) : 0;
    r.lastShortage = s.lastShortage;
    r.lastShortageDetail = s.lastShortageDetail;
    r.delayedPivots = s.lastDelayedPivots;
    if (s.cholesky) {
        r.orderingLabel = s.cholesky->orderingLabel();
        r.treeNodes = s.cholesky->supernodes();
    }
    return r;
}

std::vector<std::int64_t> nullPivotRows(const MA57_RealLDLFactor& factor) {
    const MA57_RealLDLFactor::Impl& s = *factor.internals();
    if (!s.cholesky || !s.factored) return {};
    return std::vector<std::int64_t>(s.cholesky->nullRows().begin(), s.cholesky->nullRows().end());
}

std::vector<int> metisPositions(const std::int64_t* ir, const std::int64_t* jc, std::int64_t n,
                                std::int64_t nnz) {
    ma57::Graph graph;
    if (!ma57::symmetricGraph(ma57::lowerTriangle(ir, jc, n, nnz), graph)) return {};
    return ma57::givenOrdering(graph, ma57::GivenBy::Metis,
                               std::vector<char>(static_cast<std::size_t>(graph.n), 0))
        .position;
}

const char* orderingName(int code) {
    switch (code) {
        case 0: return "amd";
        case 1: return "given";   // computed by the object (FactorReport::orderingLabel)
        case 2: return "amf";
        case 3: return "scotch";
        case 4: return "pord";
        case 5: return "metis";
        case 6: return "qamd";
        default: return "none";
    }
}

}  // namespace dorvhost
