// Which orderings the factor object compares: quasi-dense rows (more than
// max(16, 10 sqrt(n)) neighbours) leave only the orderings that set them
// aside; the choice is the same in every run.
#include <gtest/gtest.h>

#include <algorithm>

#include <set>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "arrow_matrix.h"
#include "dorvhost/factorreport.h"
#include "hxlinalg.h"

namespace {

using hosttest::LowerPattern;

const std::set<std::string> kDenseRowOrderings = {"qamd", "qamd-amalgamated", "amd-dense-last",
                                                     "metis-dense-last"};

struct Case {
    const char* name;
    std::int64_t order, width;
    bool zeroDiagonal;
    int compared;   // orderings analysed
    bool denseRow;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class OrderingChoice : public ::testing::TestWithParam<Case> {};

TEST_P(OrderingChoice, ComparesTheOrderingsThatSuitThePattern) {
    const Case& c = GetParam();
    LowerPattern a = hosttest::arrowMatrix(c.order, c.width, c.zeroDiagonal);
    MA57_RealLDLFactor f;
    f.symbolicFactorization(a.ir.data(), a.jc.data(), a.n, a.nnz(), nullptr);
    f.numericFactorization(a.pr.data());
    const dorvhost::FactorReport r = dorvhost::factorReport(f);
    EXPECT_EQ(r.orderingsCompared, c.compared);
    EXPECT_EQ(kDenseRowOrderings.count(r.orderingLabel) == 1, c.denseRow) << r.orderingLabel;
    EXPECT_EQ(f.INFO(25), c.order);
    EXPECT_EQ(f.INFO(24), 1);

    // The factors solve: x = 1 from b = A 1.
    std::vector<double> b(static_cast<std::size_t>(a.n), 0.0), x(b.size());
    for (std::int64_t j = 0; j < a.n; ++j)
        for (std::int64_t p = a.jc[j]; p < a.jc[j + 1]; ++p) {
            b[a.ir[p]] += a.pr[p];
            if (a.ir[p] != j) b[j] += a.pr[p];
        }
    f.solve(b.data(), 1, x.data());
    // (Rounding grows with the border row's length.)
    const double tolerance = 1e-12 * std::max(1.0, static_cast<double>(c.width) / 1000.0);
    for (double v : x) EXPECT_NEAR(v, 1.0, tolerance);

    // Another object on the same matrix chooses and factors alike.
    MA57_RealLDLFactor again;
    again.symbolicFactorization(a.ir.data(), a.jc.data(), a.n, a.nnz(), nullptr);
    again.numericFactorization(a.pr.data());
    EXPECT_STREQ(dorvhost::factorReport(again).orderingLabel, r.orderingLabel);
    EXPECT_EQ(again.INFO(14), f.INFO(14));
    EXPECT_EQ(again.RINFO(4), f.RINFO(4));
}

// Order 400: the limit is 10 sqrt(400) = 200 neighbours; the border row has
// `width` (and the border is the only row near it). Mid-sized, so without
// dense rows PORD competes too: AMD, AMF, Scotch, PORD and METIS.
INSTANTIATE_TEST_SUITE_P(
    Patterns, OrderingChoice,
    ::testing::Values(Case{"sparse", 400, 3, false, 5, false},
                      Case{"atTheLimit", 400, 200, false, 5, false},
                      // Quasi-dense, but too small to make the usual
                      // orderings costly: they compete as before.
                      Case{"justAbove", 400, 201, false, 5, false},
                      Case{"denseRowZeroDiagonal", 400, 300, true, 4, false},
                      // A row over 40 000 variables (squared degree 1.6e9):
                      // only the orderings that set it aside compete, and
                      // QAMD's tree of one-variable nodes once more with
                      // those nodes merged further.
                      Case{"costlyDenseRow", 40000, 39999, false, 4, true},
                      Case{"costlyDenseRowZeroDiagonal", 40000, 39999, true, 2, true},
                      Case{"sparseZeroDiagonal", 400, 3, true, 4, false},
                      // Below order 100 (no PORD) a full row is not
                      // quasi-dense: 29 neighbours, the limit 55.
                      Case{"smallFullRow", 30, 29, false, 4, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Variables whose only neighbours are dense rows (constraints over most of
// them, a diagonal P; rows of 36 000 entries, costly for the usual
// orderings): set aside with the rows, each would be a tree node of its own;
// grouped by their rows, MUMPS amalgamates them as its own minimum degree does.
TEST(OrderingChoiceDenseRows, VariablesOnlyDenseRowsNeighbourShareFronts) {
    const std::int64_t variables = 60000, rows = 18, n = variables + rows;
    LowerPattern a;
    a.n = n;
    for (std::int64_t j = 0; j < n; ++j) {
        a.ir.push_back(j);
        a.pr.push_back(j < variables ? 4.0 : -1.0);
        for (std::int64_t r = 0; j < variables && r < rows; ++r) {
            if ((j * (r + 7) + r) % 5 >= 3) continue;   // 3 in 5 variables per row
            a.ir.push_back(variables + r);
            a.pr.push_back(1.0);
        }
        a.jc.push_back(a.nnz());
    }
    MA57_RealLDLFactor f;
    f.symbolicFactorization(a.ir.data(), a.jc.data(), a.n, a.nnz(), nullptr);
    f.numericFactorization(a.pr.data());
    const dorvhost::FactorReport r = dorvhost::factorReport(f);
    EXPECT_EQ(kDenseRowOrderings.count(r.orderingLabel), 1u) << r.orderingLabel;
    EXPECT_LT(r.treeNodes, variables / 2) << r.orderingLabel;
    EXPECT_EQ(f.INFO(25), n);
    EXPECT_EQ(f.INFO(24), rows);
    std::vector<double> x0(static_cast<std::size_t>(n)), b(x0.size(), 0.0), x(x0.size());
    for (std::int64_t i = 0; i < n; ++i) x0[i] = 1.0 + 1e-4 * static_cast<double>(i);
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t p = a.jc[j]; p < a.jc[j + 1]; ++p) {
            b[a.ir[p]] += a.pr[p] * x0[j];
            if (a.ir[p] != j) b[j] += a.pr[p] * x0[a.ir[p]];
        }
    f.solve(b.data(), 1, x.data());
    for (std::int64_t i = 0; i < n; ++i) EXPECT_NEAR(x[i], x0[i], 1e-9);   // rows of 36 000 terms
}

// BOYD2's kind of KKT matrix: two variables linked to every other one, each
// link a constraint of two entries (the two are quasi-dense, and costly for
// the usual orderings). QAMD leaves a node per row, fronts of 3 to 5; with
// tiny nodes merged further the tree keeps at most half of them, and the
// factors are those of the same matrix: all pivots, the inertia of a
// quasi-definite matrix, the solution.
TEST(OrderingChoiceDenseRows, TinyNodesAreMergedWithTheInertiaKept) {
    const std::int64_t others = 25000, variables = others + 2, n = variables + 2 * others;
    std::vector<std::vector<std::pair<std::int64_t, double>>> columns(static_cast<std::size_t>(n));
    for (std::int64_t j = 0; j < variables; ++j)
        columns[j].push_back({j, 4.0 + 1e-3 * static_cast<double>(j % 7)});
    for (std::int64_t j = 0; j < others; ++j)
        for (std::int64_t d = 0; d < 2; ++d) {
            const std::int64_t row = variables + 2 * j + d;
            columns[j].push_back({row, 1.0});
            columns[others + d].push_back({row, -1.0});
            columns[row].push_back({row, -0.01});
        }
    LowerPattern a;
    a.n = n;
    for (auto& column : columns) {
        std::sort(column.begin(), column.end());
        for (const auto& [row, value] : column) {
            a.ir.push_back(row);
            a.pr.push_back(value);
        }
        a.jc.push_back(a.nnz());
    }
    MA57_RealLDLFactor f;
    f.symbolicFactorization(a.ir.data(), a.jc.data(), a.n, a.nnz(), nullptr);
    f.numericFactorization(a.pr.data());
    const dorvhost::FactorReport r = dorvhost::factorReport(f);
    EXPECT_STREQ(r.orderingLabel, "qamd-amalgamated");
    EXPECT_LE(r.treeNodes, n / 2);
    EXPECT_EQ(f.INFO(25), n);
    EXPECT_EQ(f.INFO(24), n - variables);
    std::vector<double> x0(static_cast<std::size_t>(n)), b(x0.size(), 0.0), x(x0.size());
    for (std::int64_t i = 0; i < n; ++i) x0[i] = 1.0 + 1e-4 * static_cast<double>(i % 1000);
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t p = a.jc[j]; p < a.jc[j + 1]; ++p) {
            b[a.ir[p]] += a.pr[p] * x0[j];
            if (a.ir[p] != j) b[j] += a.pr[p] * x0[a.ir[p]];
        }
    f.solve(b.data(), 1, x.data());
    for (std::int64_t i = 0; i < n; ++i) EXPECT_NEAR(x[i], x0[i], 1e-9);
}

}  // namespace
