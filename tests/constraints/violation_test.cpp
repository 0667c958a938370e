// The stacked residual vector: segment order, sizes taken from the registry,
// and what happens when the registry no longer describes the object.
#include <iostream>
#include <sstream>

#include "constraint_support.h"

namespace constrtest {
namespace {

using Violation = ConstraintTest;

// 2 inequalities, 1 equality, 2 lower and 1 upper bound on 3 variables.
LinearConstraint mixed(const std::vector<double>& b = {1, 2}) {
    OPTsizes::setnVar(3);
    return LinearConstraint(dense(2, 3, {1, 2, 0, 0, -1, 3}), column(b), dense(1, 3, {1, 1, 1}), column({6}),
                            column({0, -inf, 1}), column({inf, 4, inf}));
}

// Captures what the matrix type writes to standard output (size diagnostics).
class StdoutCapture {
public:
    StdoutCapture() : saved(std::cout.rdbuf(buffer.rdbuf())) {}
    ~StdoutCapture() { std::cout.rdbuf(saved); }
    std::string text() const { return buffer.str(); }

private:
    std::ostringstream buffer;
    std::streambuf* saved;
};

TEST_F(Violation, StacksEqualitiesInequalitiesLowerAndUpperBounds) {
    LinearConstraint c = mixed();
    ASSERT_EQ(OPTsizes::getmConstr(), 6u);
    const OPTMatrix<double> r = c.constrViolation(point({-2, 7, 3}));
    EXPECT_EQ(r.rows(), 6u);
    EXPECT_EQ(r.cols(), 1u);
    EXPECT_FALSE(r.isSparse());
    // Aeq x - beq | A x - b | lb - x | x - ub
    EXPECT_EQ(elements(r), (std::vector<double>{2, 11, 0, 2, -2, 3}));
}

TEST_F(Violation, SatisfiedPointGivesNoPositiveEntry) {
    LinearConstraint c = mixed({20, 20});
    const std::vector<double> r = elements(c.constrViolation(point({1, 1, 4})));
    EXPECT_EQ(r[0], 0.0);   // the equality holds exactly
    for (double v : r) EXPECT_LE(v, 0.0);
}

TEST_F(Violation, OnlyBounds) {
    OPTsizes::setnVar(2);
    LinearConstraint c(dense(0, 2), dense(0, 1), dense(0, 2), dense(0, 1), column({1, 2}), column({3, inf}));
    EXPECT_EQ(elements(c.constrViolation(point({0, 5}))), (std::vector<double>{1, -3, -3}));
}

TEST_F(Violation, NoConstraintsGiveOneZero) {
    OPTsizes::setnVar(2);
    LinearConstraint c(dense(0, 2), dense(0, 1), dense(0, 2), dense(0, 1), nullptr, nullptr);
    ASSERT_EQ(OPTsizes::getmConstr(), 0u);
    EXPECT_EQ(elements(c.constrViolation(point({1, 2}))), std::vector<double>{0});
}

TEST_F(Violation, SegmentsWithoutCountAreSkippedEvenWithRows) {
    LinearConstraint c = mixed();
    OPTsizes::setmIneq(0);
    OPTsizes::setmLB(0);
    OPTsizes::setmConstr(2);
    EXPECT_EQ(elements(c.constrViolation(point({-2, 7, 3}))), (std::vector<double>{2, 3}));
}

TEST_F(Violation, RegistryOfALaterObjectFailsTheSegmentAssignment) {
    LinearConstraint first = mixed();
    OPTsizes::setnVar(3);
    LinearConstraint later(dense(1, 3), column({0}), dense(2, 3), column({0, 0}), nullptr, nullptr);
    StdoutCapture out;
    EXPECT_HOST_ERROR(first.constrViolation(point({1, 2, 3})), "dorv:dorvQelError:unhandledError",
                      "Incompatible dimensions for matrix assignment");
    EXPECT_EQ(out.text(), "LHS Size: 2-by-1\nRHS Size: 1-by-1\n");
}

TEST_F(Violation, CountsBeyondTheTotalStopAtTheLastRow) {
    LinearConstraint c = mixed();
    OPTsizes::setmConstr(4);
    dorvhost::ConsoleCapture console;
    EXPECT_HOST_ERROR(c.constrViolation(point({1, 2, 3})), "dorv:dorvQelError:unhandledError",
                      "Index exceed number of row.");
}

// Every operation on every mismatched point either answers or raises a host
// error under the library's identifier; the sanitizer build checks that none
// of them reads or writes out of bounds on the way.
TEST_F(Violation, MismatchedPointsThroughEveryOperation) {
    using Op = OPTMatrix<double> (LinearConstraint::*)(const OPTMatrix<double>&);
    const Op ops[] = {&LinearConstraint::Ax,       &LinearConstraint::Aconstr,      &LinearConstraint::Aeqx,
                      &LinearConstraint::Aeqconstr, &LinearConstraint::Afixedx,     &LinearConstraint::Afixedconstr,
                      &LinearConstraint::Albx,     &LinearConstraint::Albconstr,    &LinearConstraint::Aubx,
                      &LinearConstraint::Aubconstr, &LinearConstraint::constrViolation};
    struct Point {
        const char* name;
        std::uint64_t rows, cols;
        bool sparse;
    };
    const Point points[] = {{"empty", 0, 0, false}, {"short", 2, 1, false}, {"long", 4, 1, false},
                            {"two columns", 3, 2, false}, {"row", 1, 3, false}, {"sparse", 3, 1, true},
                            {"no array", 0, 0, true}};
    StdoutCapture out;
    dorvhost::ConsoleCapture console;
    for (bool sparseObject : {false, true}) {
        OPTsizes::setnVar(3);
        LinearConstraint c(sparseObject ? sparse(2, 3, {1, 2, 0, 0, -1, 3}) : dense(2, 3, {1, 2, 0, 0, -1, 3}),
                           column({1, 2}), dense(1, 3, {1, 1, 1}), column({6}), nullptr, nullptr);
        for (const Point& p : points) {
            // One stored entry: a sparse point read as dense would run past it.
            std::vector<double> values(p.rows * p.cols, 0.0);
            if (!values.empty()) values.back() = 2.0;
            OPTMatrix<double> x(p.sparse ? (p.rows ? sparse(p.rows, p.cols, values) : nullptr)
                                         : dense(p.rows, p.cols, values));
            const OPTMatrix<double> asDense(dense(p.rows, p.cols, values));
            for (Op op : ops) {
                try {
                    const OPTMatrix<double> r = (c.*op)(x);
                    // Only a column of nVar rows is accepted, and answered as
                    // the same point held dense.
                    EXPECT_EQ(x.rows(), 3u) << p.name;
                    if (x.cols() == 1) {
                        EXPECT_EQ(elements(r), elements((c.*op)(asDense))) << p.name;
                    }
                } catch (const dorvhost::HostError& e) {
                    EXPECT_EQ(e.identifier(), "dorv:dorvQelError:unhandledError") << p.name << ": " << e.text();
                }
            }
        }
    }
}

}  // namespace
}  // namespace constrtest
