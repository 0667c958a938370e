// Allocation faults while building a LinearConstraint and evaluating its
// violation in a loop, dense (with bound blocks) and sparse. After every
// failure the registry and the pool must still serve a new object, which
// reproduces the first result.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "dorvhost/host.h"
#include "dorvutil/constraints.h"
#include "fault_sweep.h"
#include "hxarray.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

hxArray* dense(hxSize m, hxSize n, std::vector<double> values) {
    hxArray* a = hxCreateDoubleMatrix_730(m, n, hxREAL);
    for (std::size_t k = 0; k < values.size(); ++k) hxGetPr(a)[k] = values[k];
    return a;
}

// The dense values of a 2-by-3 matrix in compressed columns (zeros dropped).
hxArray* sparse2x3(const std::vector<double>& values) {
    std::uint64_t nnz = 0;
    for (double v : values) nnz += v != 0;
    hxArray* a = hxCreateSparse_730(2, 3, nnz, hxREAL);
    hxIndex k = 0;
    for (hxSize j = 0; j < 3; ++j) {
        for (hxSize i = 0; i < 2; ++i)
            if (values[i + 2 * j] != 0) hxGetPr(a)[k] = values[i + 2 * j], hxGetIr(a)[k++] = i;
        hxGetJc(a)[j + 1] = k;
    }
    return a;
}

struct Registry {
    std::uint64_t mConstr, mIneq, mEq, mLB, mUB;
    bool operator==(const Registry& o) const {
        return mConstr == o.mConstr && mIneq == o.mIneq && mEq == o.mEq && mLB == o.mLB && mUB == o.mUB;
    }
};
Registry registry() {
    return {OPTsizes::getmConstr(), OPTsizes::getmIneq(), OPTsizes::getmEq(), OPTsizes::getmLB(),
            OPTsizes::getmUB()};
}

std::uint64_t poolEntries() { return MatrixPool::instance()->getEntryCount(); }

struct Case {
    const char* name;
    bool sparse;
};

class ConstraintFaults : public ::testing::TestWithParam<Case> {};

TEST_P(ConstraintFaults, ConstructionAndViolationLoop) {
    dorvhost::HostScope outer;
    const std::vector<double> aValues = {1, 0, -2, 1, 0, 3};
    const bool sparse = GetParam().sparse;
    hxArray* A = sparse ? sparse2x3(aValues) : dense(2, 3, aValues);
    hxArray* b = dense(2, 1, {1, 2});
    hxArray* Aeq = dense(1, 3, {1, 1, 1});
    hxArray* beq = dense(1, 1, {3});
    // A sparse object takes no finite bounds.
    hxArray* lb = dense(3, 1, {sparse ? -inf : 0.0, -inf, sparse ? -inf : -1.0});
    hxArray* ub = dense(3, 1, {inf, sparse ? inf : 4.0, inf});
    hxArray* xArray = dense(3, 1, {0.5, 2, -1});
    const OPTMatrix<double> x(xArray);

    const auto build = [&] {
        OPTsizes::setnVar(3);
        LinearConstraint constraints(A, b, Aeq, beq, lb, ub);
        std::vector<double> out;
        for (int iteration = 0; iteration < 3; ++iteration) {
            const OPTMatrix<double> violation = constraints.constrViolation(x);
            for (std::uint64_t i = 0; i < violation.rows(); ++i) out.push_back(violation(i, 0));
        }
        return out;
    };
    const std::vector<double> reference = build();
    const Registry referenceRegistry = registry();
    dorvfault::sweepAllocations(
        [&] { build(); },
        [&] {
            EXPECT_EQ(build(), reference);
            EXPECT_TRUE(registry() == referenceRegistry);
        },
        poolEntries);
}

INSTANTIATE_TEST_SUITE_P(DenseAndSparse, ConstraintFaults,
                         ::testing::Values(Case{"dense", false}, Case{"sparse", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
