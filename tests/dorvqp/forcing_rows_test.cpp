// Rows that only their variables' bounds can meet leave the iteration, their
// bounds held as equalities; the variables they fix can make further rows
// forcing, so a chain of them is found row after row.
#include <gtest/gtest.h>

#include <vector>

#include "problem_builder.h"
#include "qp_data.h"
#include "row_kinds.h"
#include "sparse_view.h"

namespace {

using dorvqp::RowKind;
using dorvqptest::inf;
using dorvqptest::makeProblem;

// x0 + x1 = 0 forces x0 = x1 = 0 by x >= 0; then x2 - x1 = 0 forces x2, and
// x3 - x2 <= 0 forces x3. x4 + x5 >= 1 with x4, x5 >= 0 is an ordinary row,
// and x3 + x4 <= 2 stays one after the chain.
TEST(ForcingRows, AChainIsFoundRowAfterRowAndSettledFromItsEnd) {
    const dorvqp::QpData data = dorvqp::normalise(makeProblem(
        6, {},
        {{0, 0, 1}, {0, 1, 1}, {1, 2, 1}, {1, 1, -1}, {2, 3, 1}, {2, 2, -1}, {3, 4, 1}, {3, 5, 1}, {4, 3, 1}, {4, 4, 1},
         {5, 0, 1}, {6, 1, 1}, {7, 2, 1}, {8, 3, 1}, {9, 4, 1}, {10, 5, 1}},
        std::vector<double>(6, 1.0), {0, 0, -inf, 1, -inf, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, inf, 2, inf, inf, inf, inf, inf, inf}));
    const dorvqp::RowLayout layout = dorvqp::classifyRows(dorvqp::view(data.A), data.l, data.u);
    const std::vector<RowKind> expected = {RowKind::Forcing,  RowKind::Forcing,  RowKind::Forcing,  RowKind::General,
                                           RowKind::General,  RowKind::Equality, RowKind::Equality, RowKind::Equality,
                                           RowKind::Equality, RowKind::Singleton, RowKind::Singleton};
    ASSERT_EQ(layout.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(static_cast<int>(layout.rows[i].kind), static_cast<int>(expected[i])) << "row " << i;
    EXPECT_EQ(layout.forcingOrder, (std::vector<std::int64_t>{2, 1, 0}));
    // Each forcing row lists a bound row for every variable it has: its own
    // with the side it forces (-1 lower), those fixed before it with none.
    using Bounds = std::vector<std::pair<std::int64_t, int>>;
    EXPECT_EQ(layout.forcedBounds[0], (Bounds{{5, -1}, {6, -1}}));
    EXPECT_EQ(layout.forcedBounds[1], (Bounds{{6, 0}, {7, -1}}));
    EXPECT_EQ(layout.forcedBounds[2], (Bounds{{7, 0}, {8, -1}}));
}

// -x0 >= 0 (row 0) and x0 >= 0 (row 2) pin x0 at 0: the later of the two
// forces, the earlier becomes the equality x0 = 0 at its lower side. Not so
// where the variable is fixed already (x1 = 1 and x1 >= 1: an implied bound)
// or where the sides leave room (x2 <= 1 beside x2 >= 0).
TEST(ForcingRows, TwoOneEntryRowsThatPinTheirVariableForceIt) {
    const dorvqp::QpData data = dorvqp::normalise(makeProblem(
        3, {}, {{0, 0, -1}, {1, 0, 1}, {1, 1, 1}, {1, 2, 1}, {2, 0, 1}, {3, 1, 1}, {4, 1, 1}, {5, 2, 1}, {6, 2, 1}},
        {1, 1, 1}, {0, 1, 0, 1, 1, -inf, 0}, {inf, inf, inf, 1, inf, 1, inf}));
    const dorvqp::RowLayout layout = dorvqp::classifyRows(dorvqp::view(data.A), data.l, data.u);
    const std::vector<RowKind> expected = {RowKind::Equality, RowKind::General,   RowKind::Forcing,  RowKind::Equality,
                                           RowKind::Implied,  RowKind::Singleton, RowKind::Singleton};
    ASSERT_EQ(layout.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(static_cast<int>(layout.rows[i].kind), static_cast<int>(expected[i])) << "row " << i;
    using Bounds = std::vector<std::pair<std::int64_t, int>>;
    EXPECT_EQ(layout.forcedBounds[2], (Bounds{{0, -1}}));
    EXPECT_EQ(layout.forcingOrder, (std::vector<std::int64_t>{2}));
}

}  // namespace
