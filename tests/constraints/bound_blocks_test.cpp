// The bound and fixed-variable blocks: which bounds count as finite, the rows
// and right-hand sides they become, and the index arrays.
#include <cmath>
#include <limits>

#include "constraint_support.h"

namespace constrtest {
namespace {

using BoundBlocks = ConstraintTest;

// Gives both matrix blocks zero rows, so the total row count comes from the bounds alone. The
// variable count must be in the registry before the constructor runs, as the matrices are sized to
// agree with it.
LinearConstraint boundsOnly(const std::vector<double>& lb, const std::vector<double>& ub) {
    const std::uint64_t n = std::max(lb.size(), ub.size());
    OPTsizes::setnVar(n);
    return LinearConstraint(dense(0, n), dense(0, 1), dense(0, n), dense(0, 1), column(lb), column(ub));
}

TEST_F(BoundBlocks, FiniteBoundsBecomeRowsInVariableOrder) {
    LinearConstraint c = boundsOnly({0, -inf, 5}, {inf, 10, inf});
    EXPECT_EQ(OPTsizes::getmLB(), 2u);
    EXPECT_EQ(OPTsizes::getmUB(), 1u);
    EXPECT_EQ(OPTsizes::getmFixed(), 0u);
    // The total is the sum of the blocks: two lower rows and one upper row.
    EXPECT_EQ(OPTsizes::getmConstr(), 3u);

    ASSERT_EQ(c.getblb().rows(), 2u);
    // A lower bound x >= l is kept as -x <= -l, so the bound 5 on variable 2 becomes -5.
    EXPECT_EQ(elements(c.getblb()), (std::vector<double>{0, -5}));
    // The comparison above holds for 0 and -0 alike, so the sign needs a check of its own.
    EXPECT_TRUE(std::signbit(c.getblb()(0, 0))) << "the negated bound 0 is -0";
    EXPECT_EQ(c.getAlb().rows(), 2u);
    EXPECT_EQ(elements(c.getAlb()), (std::vector<double>{-1, 0, 0, 0, 0, -1}));
    EXPECT_EQ(elements(c.getbub()), std::vector<double>{10});
    EXPECT_EQ(elements(c.getAub()), (std::vector<double>{0, 1, 0}));

    const std::uint64_t* lbIndex = c.getindexLB();
    // Only the first getmLB() entries name variables, here 0 and 2. The entries behind them need
    // not be noIndex, as the trailing 0 shows, so a reader has to stop at the count and not look
    // for a marker.
    EXPECT_EQ((std::vector<std::uint64_t>(lbIndex, lbIndex + 3)), (std::vector<std::uint64_t>{0, 2, 0}));
    const std::uint64_t* ubIndex = c.getindexUB();
    EXPECT_EQ((std::vector<std::uint64_t>(ubIndex, ubIndex + 3)), (std::vector<std::uint64_t>{1, 0, noIndex}));
    for (std::uint64_t j = 0; j < 3; ++j) EXPECT_EQ(c.getindexFixed()[j], noIndex);

    EXPECT_EQ(c.getAfixed().rows(), 0u);
    // A block without rows still has one column per variable, and its right-hand side still has
    // one column.
    EXPECT_EQ(c.getAfixed().cols(), 3u);
    EXPECT_EQ(c.getbfixed().rows(), 0u);
    EXPECT_EQ(c.getbfixed().cols(), 1u);
    EXPECT_FALSE(c.getAlb().isSparse());
}

TEST_F(BoundBlocks, WhatCountsAsABound) {
    const double realMax = std::numeric_limits<double>::max();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double lb, ub;
        bool lower, upper;
    };
    // Only -inf below, +inf above and NaN leave a side unbounded. An infinity of the other sign
    // still makes a row, so lb = inf gives the right-hand side -inf.
    const Case cases[] = {
        {"both finite and equal", 4, 4, true, true},
        {"NaN is no bound", nan, nan, false, false},
        {"-realMax is a lower bound", -realMax, inf, true, false},
        {"realMax is an upper bound", -inf, realMax, false, true},
        {"opposite infinities are bounds", inf, -inf, true, true},
    };
    for (const Case& k : cases) {
        LinearConstraint c = boundsOnly({k.lb}, {k.ub});
        EXPECT_EQ(OPTsizes::getmLB(), k.lower ? 1u : 0u) << k.name;
        EXPECT_EQ(OPTsizes::getmUB(), k.upper ? 1u : 0u) << k.name;
        // Equal bounds are not merged into a fixed variable: 4 and 4 stay two rows, -x <= -4 and x
        // <= 4.
        EXPECT_EQ(OPTsizes::getmFixed(), 0u) << k.name;
        if (k.lower) {
            EXPECT_EQ(c.getblb()(0, 0), -k.lb) << k.name;
        }
        if (k.upper) {
            EXPECT_EQ(c.getbub()(0, 0), k.ub) << k.name;
        }
    }
}

TEST_F(BoundBlocks, LongerBoundVectorsAreReadOnlyUpToTheVariables) {
    OPTsizes::setnVar(2);
    // The lower bounds are a 4-by-2 array whose first column is 1, 2, 3, 4. With two variables
    // only 1 and 2 are read, and the finite upper bounds 0 in rows 2 and 3 count for nothing.
    LinearConstraint c(dense(0, 2), dense(0, 1), dense(0, 2), dense(0, 1), dense(4, 2, {1, 9, 2, 9, 3, 9, 4, 9}),
                       column({inf, inf, 0, 0}));
    EXPECT_EQ(OPTsizes::getmLB(), 2u);
    EXPECT_EQ(OPTsizes::getmUB(), 0u);
    EXPECT_EQ(elements(c.getblb()), (std::vector<double>{-1, -2}));
}

TEST_F(BoundBlocks, NoBoundVectorsGiveEmptyBlocks) {
    OPTsizes::setnVar(3);
    // A 0-by-0 lower bound and a null upper bound together mean no bounds, not a length error.
    LinearConstraint c(dense(1, 3), column({0}), dense(0, 3), dense(0, 1), dense(0, 0), nullptr);
    EXPECT_EQ(OPTsizes::getmLB(), 0u);
    EXPECT_EQ(OPTsizes::getmUB(), 0u);
    EXPECT_EQ(c.getAlb().rows(), 0u);
    EXPECT_EQ(c.getAlb().cols(), 3u);
    EXPECT_EQ(c.getblb().cols(), 1u);
    EXPECT_EQ(c.getindexLB()[0], noIndex);
}

TEST_F(BoundBlocks, SparseObjectWithoutFiniteBoundsHasEmptySparseBlocks) {
    OPTsizes::setnVar(3);
    // Bound vectors are accepted beside a sparse matrix as long as none of their elements is
    // finite.
    LinearConstraint c(sparse(1, 3, {1, 0, 2}), column({1}), dense(0, 3), dense(0, 1), column({-inf, -inf, -inf}),
                       column({inf, inf, inf}));
    for (OPTMatrix<double>* block : {&c.getAlb(), &c.getAub(), &c.getAfixed()}) {
        EXPECT_TRUE(block->isSparse());
        EXPECT_EQ(block->rows(), 0u);
        EXPECT_EQ(block->cols(), 3u);
    }
    for (OPTMatrix<double>* rhs : {&c.getblb(), &c.getbub(), &c.getbfixed()}) {
        EXPECT_FALSE(rhs->isSparse());
        EXPECT_EQ(rhs->rows(), 0u);
        EXPECT_EQ(rhs->cols(), 1u);
    }
    EXPECT_EQ(OPTsizes::getmConstr(), 1u);
}

TEST_F(BoundBlocks, SparseObjectWithoutVariablesKeepsDenseEmptyBlocks) {
    OPTsizes::setnVar(0);
    // With zero variables, a null Aeq and null bounds pass; the total of 2 comes from the rows of
    // A.
    LinearConstraint c(sparse(2, 0), column({1, 2}), nullptr, dense(0, 1), nullptr, nullptr);
    EXPECT_TRUE(c.isSparse());
    EXPECT_EQ(c.getAlb().rows(), 0u);
    EXPECT_EQ(c.getAlb().cols(), 0u);
    EXPECT_EQ(OPTsizes::getmConstr(), 2u);
}

}  // namespace
}  // namespace constrtest
