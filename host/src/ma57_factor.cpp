// MA57_RealLDLFactor over MUMPS: analysis, numeric factorisation with a
// bounded workspace retry loop, solves, and the MA57-named statistics.
#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "factorfaults_internal.h"
#include "hxexception.h"
#include "ma57_internal.h"

namespace ma57 {
const char* const tooManyAttemptsId = "KORVEX:symIndefFactor:tooManyAttempts";
const char* const solveErrorId = "KORVEX:symIndefFactor:solveError";
const char* const invalidPatternId = "KORVEX:symIndefFactor:invalidPattern";
const char* const analysisErrorId = "KORVEX:symIndefFactor:analysisError";
}  // namespace ma57

namespace {
constexpr double kDefaultPivotThreshold = 0.01;
constexpr int kFirstWorkspacePercent = 50;   // ICNTL(14): extra room over the estimate
constexpr int kMaxAttempts = 6;              // workspace 50% .. 1600%
constexpr std::int64_t kNoFactors = -3;      // INFO(1) of a solve without factors (as MUMPS)
constexpr int kJobFactor = 2;
constexpr int kJobSolve = 3;

bool needsMoreWorkspace(int infog1) {
    return infog1 == -8 || infog1 == -9 || infog1 == -14 || infog1 == -15 || infog1 == -19 ||
           infog1 == -11 || infog1 == -17 || infog1 == -20;
}

void clearFactorStatistics(MA57_RealLDLFactor& f) {
    f.INFO(14) = 0;
    f.INFO(24) = 0;
    f.INFO(25) = 0;
    f.RINFO(4) = 0.0;
}

// INFOG(29) counts entries in the factors; past 2^31 it is given negated, in
// millions.
std::int64_t factorEntries(int infog29) {
    return infog29 >= 0 ? infog29 : static_cast<std::int64_t>(-infog29) * 1000000;
}
}  // namespace

struct MA57_RealLDLFactor::Impl {
    ma57::LowerTriangle lower;
    ma57::Analysis analysis;
    std::vector<double> values;   // the kept entries' values, in MUMPS's order
    bool patternKept = false;
    bool factored = false;
    int workspacePercent = kFirstWorkspacePercent;

    // Points MUMPS at the kept pattern and values; they move when they grow.
    void bindMatrix() {
        DMUMPS_STRUC_C& id = analysis.mumps->id();
        id.n = lower.n;
        id.nnz = lower.entries();
        id.irn = lower.row.data();
        id.jcn = lower.col.data();
        id.a = values.data();
    }
};

MA57_RealLDLFactor::MA57_RealLDLFactor() : impl_(new Impl) { cntl_[1] = kDefaultPivotThreshold; }

MA57_RealLDLFactor::~MA57_RealLDLFactor() { delete impl_; }

void MA57_RealLDLFactor::symbolicFactorization(const std::int64_t* ir, const std::int64_t* jc,
                                               std::int64_t n, std::int64_t nnz,
                                               const std::int64_t* perm) {
    Impl& s = *impl_;
    // Whatever happens below, the previous pattern, analysis and factors are gone.
    s.patternKept = false;
    s.factored = false;
    s.analysis = ma57::Analysis();
    clearFactorStatistics(*this);
    dorvhost::detail::fireFactorFault(dorvhost::FactorPhase::analysis, *this);
    if (perm) throw IUserException(ma57::invalidPatternId, "A given ordering is not supported.");
    s.lower = ma57::lowerTriangle(ir, jc, n, nnz);
    // The analysis itself waits for the first values: with them MUMPS matches
    // the 2x2 pivots of saddle-point matrices and orders far better.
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
    if (s.lower.entries() == 0) {
        // The zero matrix (MUMPS takes no matrix without entries): every
        // pivot is null, the rank is 0.
        INFO(1) = 0;
        s.factored = true;
        return;
    }
    s.lower.gather(values, s.values);
    if (!s.analysis.mumps) {
        try {
            s.analysis = ma57::analyseWithBestOrdering(s.lower, s.values.data());
        } catch (const IUserException& e) {
            INFO(1) = kNoFactors;
            throw IUserException(ma57::tooManyAttemptsId, e.message());
        }
    }
    ma57::MumpsInstance& mumps = *s.analysis.mumps;
    int status = 0;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        s.bindMatrix();
        mumps.cntl(1) = CNTL(1);
        mumps.icntl(14) = s.workspacePercent;
        status = mumps.run(kJobFactor);
        if (!needsMoreWorkspace(status)) break;
        s.workspacePercent *= 2;   // kept for the next factorisation too
    }
    INFO(1) = status;
    if (status < 0) {
        throw IUserException(ma57::tooManyAttemptsId,
                             "The factorisation failed (MUMPS error " + std::to_string(status) +
                                 ").");
    }
    INFO(14) = factorEntries(mumps.infog(29));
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
    if (s.lower.entries() == 0) {
        // As for null pivots: their directions are left out of the solution.
        std::fill(x, x + count, 0.0);
        INFO(1) = 0;
        return 0.0;
    }
    if (x != rhs) std::memmove(x, rhs, sizeof(double) * static_cast<std::size_t>(count));
    ma57::MumpsInstance& mumps = *s.analysis.mumps;
    s.bindMatrix();
    DMUMPS_STRUC_C& id = mumps.id();
    id.rhs = x;
    id.nrhs = static_cast<MUMPS_INT>(k);
    id.lrhs = s.lower.n;
    int status = mumps.run(kJobSolve);
    id.rhs = nullptr;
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
