// Each postsolve record undone on a known point: the values it fills in
// for a solution, a Farkas certificate and a direction, worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "column_singletons.h"
#include "doubleton_equations.h"
#include "duplicate_columns.h"
#include "duplicate_rows.h"
#include "fixed_columns.h"
#include "forcing_rows.h"
#include "case_name.h"
#include "problem_builder.h"
#include "singleton_rows.h"

namespace {

using dorvqp::PostsolvePoint;
using dorvqp::Reduction;
using dorvqp::Vectors;

PostsolvePoint point(Vectors kind, std::vector<double> x, std::vector<double> y, std::vector<double> z) {
    return {kind, std::move(x), std::move(y), std::move(z)};
}
const Vectors solution = Vectors::solution, certificate = Vectors::certificate, direction = Vectors::direction;

struct RecordCase {
    const char* name;
    std::function<std::unique_ptr<Reduction>()> record;
    PostsolvePoint before, after;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

// min 1/2 x'Px + q'x with P = [2 1; 1 2], q = (1, -1), rows x0 + 3 x1 and 2 x1.
std::unique_ptr<Reduction> fixedColumnWith(dorvqp::FixedSign sign) {
    const dorvqp::Problem p = dorvqptest::makeProblem(2, {{0, 0, 2}, {1, 0, 1}, {1, 1, 2}},
                                                      {{0, 0, 1}, {0, 1, 3}, {1, 1, 2}}, {1, -1}, {0, 0}, {1, 1});
    return std::make_unique<dorvqp::FixedColumnUndo>(dorvqp::WorkingProblem(p), 1, 0.5, sign);
}
std::unique_ptr<Reduction> fixedColumn() { return fixedColumnWith(dorvqp::FixedSign::either); }

std::unique_ptr<Reduction> columnSingleton(long double lo, long double hi, long double cost) {
    return std::make_unique<dorvqp::ColumnSingletonUndo>(0, 2, 2.0, cost,
                                                         std::vector<dorvqp::IndexValue>{{0, 1.0}, {1, -1.0}}, lo, hi);
}

// x1 = (1 - x0) / -2 from -2 x1 + x0 = 1; x1 has cost 1 and 3 in row 1; x0's
// upper bound came from x1's.
std::unique_ptr<Reduction> doubleton() {
    return std::make_unique<dorvqp::DoubletonUndo>(
        dorvqp::DoubletonUndo::Data{0, 1, 0, -2.0, 1.0, 1.0L, 1.0L, {{1, 3.0}}, false, true});
}

std::unique_ptr<Reduction> duplicateColumn(double ubk) {
    return std::make_unique<dorvqp::DuplicateColumnUndo>(dorvqp::DuplicateColumnUndo::Data{0, 1, 2.0, 0.0, 1.0, 0.0, ubk});
}

std::vector<RecordCase> cases() {
    return {
        // z1 = -(q1 + P10 x0 + P11 x1 + 3 y0 + 2 y1) = -(-1 + 2 + 1 + 1.5 - 2).
        {"fixed column, solution", fixedColumn, point(solution, {2, 0}, {0.5, -1}, {0, 0}),
         point(solution, {2, 0.5}, {0.5, -1}, {0, -1.5})},
        {"fixed column, certificate", fixedColumn, point(certificate, {}, {0.5, -1}, {0, 0}),
         point(certificate, {}, {0.5, -1}, {0, 0.5})},
        {"fixed column, direction", fixedColumn, point(direction, {1, 7}, {}, {}), point(direction, {1, 0}, {}, {})},
        // Fixed at its upper bound, z1 = -1.5 would push the lower one: zero.
        {"fixed column, its bound's sign", [] { return fixedColumnWith(dorvqp::FixedSign::upper); },
         point(solution, {2, 0}, {0.5, -1}, {0, 0}), point(solution, {2, 0.5}, {0.5, -1}, {0, 0})},
        {"fixed column at its lower bound", [] { return fixedColumnWith(dorvqp::FixedSign::lower); },
         point(solution, {2, 0}, {0.5, -1}, {0, 0}), point(solution, {2, 0.5}, {0.5, -1}, {0, -1.5})},
        // Row 0: 2 x1 <= u made x1's upper bound.
        {"singleton row, its side",
         [] { return std::make_unique<dorvqp::SingletonRowUndo>(0, 1, 2.0, false, true); },
         point(solution, {0, 1}, {0}, {0, 3}), point(solution, {0, 1}, {1.5}, {0, 0})},
        {"singleton row, the variable's own side",
         [] { return std::make_unique<dorvqp::SingletonRowUndo>(0, 1, 2.0, false, true); },
         point(certificate, {}, {0}, {0, -3}), point(certificate, {}, {0}, {0, -3})},
        // x0 + -2 x1 + x2 <= u forced x0 to its lower, x1 to its upper bound
        // (x2 fixed already): y = max(0, z0 / 1, z1 / -2) = 2.
        {"forcing row",
         [] {
             return std::make_unique<dorvqp::ForcingRowUndo>(
                 0, 1, std::vector<dorvqp::ForcingRowUndo::Variable>{{0, 1.0, true}, {1, -2.0, true}, {2, 1.0, false}});
         },
         point(solution, {0, 1, 1}, {0}, {2, 1, 5}), point(solution, {0, 1, 1}, {2}, {0, 5, 3})},
        // 1 - 3 (1/3) rounds to 5.6e-17, a multiplier on the wrong side.
        {"forcing row, rounding",
         [] {
             return std::make_unique<dorvqp::ForcingRowUndo>(0, 1,
                                                             std::vector<dorvqp::ForcingRowUndo::Variable>{{0, 3.0, true}});
         },
         point(solution, {0}, {0}, {1}), point(solution, {0}, {1.0 / 3.0}, {0})},
        {"forcing row, lower side",
         [] {
             return std::make_unique<dorvqp::ForcingRowUndo>(
                 0, -1, std::vector<dorvqp::ForcingRowUndo::Variable>{{0, 1.0, true}, {1, -2.0, true}});
         },
         point(certificate, {}, {0}, {-3, 1}), point(certificate, {}, {-3}, {0, -5})},
        // 2 x2 = 3 - (x0 - x1): x2 = 1.25; y = -cost / 2.
        {"column singleton at one side", [] { return columnSingleton(3, 3, 4); },
         point(solution, {1, 0.5, 0}, {0}, {0, 0, 0}), point(solution, {1, 0.5, 1.25}, {-2}, {0, 0, 0})},
        {"column singleton without cost", [] { return columnSingleton(1, 5, 0); },
         point(solution, {1, 0.5, 0}, {0}, {0, 0, 0}), point(solution, {1, 0.5, 0.25}, {0}, {0, 0, 0})},
        {"column singleton, direction", [] { return columnSingleton(1, 5, 0); }, point(direction, {2, 0, 0}, {}, {}),
         point(direction, {2, 0, -1}, {}, {})},
        // x0's bound multiplier 2 belongs to x1's bound: D = 1 + 3 y1 = 2.5,
        // y0 = (2 + 2.5 / 2) / 1, z1 = -D + 2 y0.
        {"doubleton, the eliminated column's bound", doubleton, point(solution, {3, 0}, {0, 0.5}, {2, 0}),
         point(solution, {3, 1}, {3.25, 0.5}, {0, 4})},
        {"doubleton, the kept column's bound", doubleton, point(solution, {3, 0}, {0, 0.5}, {-2, 0}),
         point(solution, {3, 1}, {1.25, 0.5}, {-2, 0})},
        {"doubleton, certificate", doubleton, point(certificate, {}, {0, 0.5}, {-2, 0}),
         point(certificate, {}, {0.75, 0.5}, {-2, 0})},
        {"doubleton, direction", doubleton, point(direction, {3, 0}, {}, {}), point(direction, {3, 1.5}, {}, {})},
        // Row 1 = -2 row 0 gave row 0 its lower side.
        {"duplicate row, its side",
         [] { return std::make_unique<dorvqp::DuplicateRowUndo>(0, 1, -2.0, true, false); },
         point(solution, {}, {-4, 0}, {}), point(solution, {}, {0, 2}, {})},
        {"duplicate row, the kept row's side",
         [] { return std::make_unique<dorvqp::DuplicateRowUndo>(0, 1, -2.0, true, false); },
         point(certificate, {}, {3, 0}, {}), point(certificate, {}, {3, 0}, {})},
        // x0 + 2 x1 = 2.5 with both in [0, 1]: x0 = 1, x1 = 0.75.
        {"duplicate column", [] { return duplicateColumn(1); }, point(solution, {2.5, 0}, {}, {0.7, 0}),
         point(solution, {1, 0.75}, {}, {0.7, 1.4})},
        {"duplicate column, direction", [] { return duplicateColumn(HUGE_VAL); }, point(direction, {1, 0}, {}, {}),
         point(direction, {0, 0.5}, {}, {})},
    };
}

class PostsolveRecords : public ::testing::TestWithParam<RecordCase> {};

TEST_P(PostsolveRecords, FillInWhatTheirReductionRemoved) {
    const RecordCase& c = GetParam();
    PostsolvePoint p = c.before;
    c.record()->undo(p);
    auto expectNear = [](const std::vector<double>& got, const std::vector<double>& want, const char* what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        // A multiplier that must be zero is exactly zero: a hair of the
        // wrong sign pushes a side that may not be there.
        for (std::size_t k = 0; k < want.size(); ++k) {
            if (want[k] == 0.0) EXPECT_EQ(got[k], 0.0) << what << "[" << k << "]";
            else EXPECT_NEAR(got[k], want[k], 1e-15) << what << "[" << k << "]";
        }
    };
    expectNear(p.x, c.after.x, "x");
    expectNear(p.y, c.after.y, "y");
    expectNear(p.z, c.after.z, "z");
}

INSTANTIATE_TEST_SUITE_P(Postsolve, PostsolveRecords, ::testing::ValuesIn(cases()), dorvqptest::caseName<RecordCase>);

}  // namespace
