// LinearConstraint built from random shapes and values. The fuzzer predicts
// whether the six arrays are consistent: a consistent set must build, and its
// registry counts, violation, rows and copies must match a direct computation;
// an inconsistent one must be refused with the library's own error. Values are
// multiples of 1/4, so every product and difference is exact.
#include <fuzzer/FuzzedDataProvider.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dorvhost/host.h"
#include "dorvutil/constraints.h"
#include "hxarray.h"
#include "fuzz_support.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

struct Dense {   // column-major m-by-n
    std::uint64_t m = 0, n = 0;
    std::vector<double> v;
    double at(std::uint64_t i, std::uint64_t j) const { return v[i + j * m]; }
};

double smallValue(FuzzedDataProvider& in) { return in.ConsumeIntegralInRange<int>(-12, 12) / 4.0; }

double boundValue(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
        case 0: return inf;
        case 1: return -inf;
        case 2: return std::nan("");
        case 3: return DBL_MAX;
        case 4: return -DBL_MAX;
        default: return smallValue(in);
    }
}

// Mostly the size the other arrays call for, sometimes anything.
std::uint64_t size(FuzzedDataProvider& in, std::uint64_t wanted) {
    return in.ConsumeIntegralInRange<int>(0, 7) == 0 ? in.ConsumeIntegralInRange<std::uint64_t>(0, 5)
                                                      : wanted;
}

Dense dense(FuzzedDataProvider& in, std::uint64_t m, std::uint64_t n, bool bounds) {
    Dense d{m, n, std::vector<double>(m * n)};
    for (double& x : d.v) x = bounds ? boundValue(in) : (in.ConsumeBool() ? 0.0 : smallValue(in));
    return d;
}

hxArray* makeArray(const Dense& d, bool sparse) {
    if (!sparse) {
        hxArray* a = hxCreateDoubleMatrix_730(d.m, d.n, hxREAL);
        for (std::size_t k = 0; k < d.v.size(); ++k) hxGetPr(a)[k] = d.v[k];
        return a;
    }
    std::uint64_t nnz = 0;
    for (double x : d.v) nnz += x != 0.0;
    hxArray* a = hxCreateSparse_730(d.m, d.n, nnz, hxREAL);
    hxIndex k = 0;
    for (std::uint64_t j = 0; j < d.n; ++j) {
        for (std::uint64_t i = 0; i < d.m; ++i)
            if (d.at(i, j) != 0.0) {
                hxGetPr(a)[k] = d.at(i, j);
                hxGetIr(a)[k++] = static_cast<hxIndex>(i);
            }
        hxGetJc(a)[j + 1] = k;
    }
    return a;
}

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

std::vector<double> column(const OPTMatrix<double>& m) {
    std::vector<double> out;
    for (std::uint64_t i = 0; i < m.rows(); ++i) out.push_back(m(i, 0));
    return out;
}

void expectLibraryError(const dorvhost::HostError& error) {
    if (error.identifier() != "dorv:dorvQelError:unhandledError") DORV_FINDING();
}

void run(FuzzedDataProvider& in) {
    const std::uint64_t nVar = in.ConsumeIntegralInRange<std::uint64_t>(0, 5);
    const std::uint64_t mIneq = in.ConsumeIntegralInRange<std::uint64_t>(0, 4);
    const std::uint64_t mEq = in.ConsumeIntegralInRange<std::uint64_t>(0, 4);
    const bool sparseA = in.ConsumeBool(), sparseAeq = in.ConsumeBool();
    const bool withBounds = in.ConsumeBool();
    const Dense A = dense(in, mIneq, size(in, nVar), false);
    const Dense b = dense(in, size(in, mIneq), size(in, 1), false);
    const Dense Aeq = dense(in, mEq, size(in, nVar), false);
    const Dense beq = dense(in, size(in, mEq), size(in, 1), false);
    const Dense lb = withBounds ? dense(in, size(in, nVar), size(in, 1), true) : Dense{};
    const Dense ub = withBounds ? dense(in, size(in, nVar), size(in, 1), true) : Dense{};
    const Dense x = dense(in, nVar, 1, false);

    // What construction must decide.
    const bool sparseObject = sparseA || sparseAeq;
    const bool anyBound = !lb.v.empty() || !ub.v.empty();
    std::vector<std::uint64_t> lower, upper;
    bool boundsReadable = true;
    if (anyBound && nVar > 0) {
        boundsReadable = lb.m >= nVar && ub.m >= nVar && lb.n > 0 && ub.n > 0;
        for (std::uint64_t j = 0; boundsReadable && j < nVar; ++j) {
            if (lb.at(j, 0) >= -DBL_MAX) lower.push_back(j);
            if (ub.at(j, 0) <= DBL_MAX) upper.push_back(j);
        }
    }
    const bool consistent = (nVar == 0 || (Aeq.n == nVar && A.n == nVar)) && beq.m == mEq &&
                            beq.n == 1 && b.m == mIneq && b.n == 1 && boundsReadable &&
                            !(sparseObject && (!lower.empty() || !upper.empty()));

    dorvhost::ConsoleCapture quiet;
    dorvhost::HostScope scope;
    hxArray* arrays[] = {makeArray(A, sparseA), makeArray(b, false), makeArray(Aeq, sparseAeq),
                         makeArray(beq, false), makeArray(lb, false), makeArray(ub, false)};
    OPTsizes::setnVar(nVar);
    try {
        LinearConstraint constraints(arrays[0], arrays[1], arrays[2], arrays[3], arrays[4], arrays[5]);
        if (!consistent) DORV_FINDING();
        if (constraints.isSparse() != sparseObject || OPTsizes::getmEq() != mEq ||
            OPTsizes::getmIneq() != mIneq || OPTsizes::getmLB() != lower.size() ||
            OPTsizes::getmUB() != upper.size() || OPTsizes::getmFixed() != 0 ||
            OPTsizes::getmConstr() != mEq + mIneq + lower.size() + upper.size())
            DORV_FINDING();

        // Equalities, inequalities, lower bounds (lb - x), upper bounds (x - ub).
        std::vector<double> expected;
        for (const auto* block : {&Aeq, &A}) {
            const Dense& rhs = block == &Aeq ? beq : b;
            for (std::uint64_t i = 0; i < block->m; ++i) {
                double sum = 0;
                for (std::uint64_t j = 0; j < nVar; ++j) sum += block->at(i, j) * x.v[j];
                expected.push_back(sum - rhs.v[i]);
            }
        }
        for (std::uint64_t j : lower) expected.push_back(-x.v[j] - -lb.at(j, 0));
        for (std::uint64_t j : upper) expected.push_back(x.v[j] - ub.at(j, 0));
        if (expected.empty()) expected.push_back(0.0);

        hxArray* point = makeArray(x, false);
        const OPTMatrix<double> xm(point);
        try {
            const std::vector<double> got = column(constraints.constrViolation(xm));
            if (got.size() != expected.size()) DORV_FINDING();
            for (std::size_t k = 0; k < got.size(); ++k)
                if (!same(got[k], expected[k])) DORV_FINDING();
            LinearConstraint copy(constraints);
            copy = constraints;
            const std::vector<double> fromCopy = column(copy.constrViolation(xm));
            if (fromCopy.size() != got.size()) DORV_FINDING();
            for (std::size_t k = 0; k < got.size(); ++k)
                if (!same(fromCopy[k], got[k])) DORV_FINDING();
        } catch (const dorvhost::HostError& error) {
            // With no variables the blocks may have columns that no point fits.
            if (nVar != 0) DORV_FINDING();
            expectLibraryError(error);
        }
        for (std::uint64_t i = 0; i < mIneq; ++i) {
            const OPTMatrix<double> row = constraints.ARow(i);
            if (row.rows() != 1 || row.cols() != A.n) DORV_FINDING();
            for (std::uint64_t j = 0; j < A.n; ++j)
                if (row(0, j) != A.at(i, j)) DORV_FINDING();
        }
        // A row past the end is refused, or (sparse, or no columns) has no elements.
        try {
            if (constraints.AeqRow(mEq).numel() != 0) DORV_FINDING();
        } catch (const dorvhost::HostError& error) {
            expectLibraryError(error);
        }
        constraints.reportConstraintInfo();
    } catch (const dorvhost::HostError& error) {
        if (consistent) DORV_FINDING();
        expectLibraryError(error);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const dorvfuzz::LeakCheck leaks;
    run(in);
    if (!leaks.clean()) DORV_FINDING();
    return 0;
}
