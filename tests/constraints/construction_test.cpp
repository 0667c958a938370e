// Construction of a constraint object: the size checks in their order, what
// the registry holds after a failure, the storage kind, and that a failed
// construction gives back everything it allocated.
#include <functional>
#include <string>

#include "constraint_support.h"

namespace constrtest {
namespace {

// Marks a counter the constructor has not written; no size used in the cases comes near it.
constexpr std::uint64_t sentinel = 777;

// The variable count is set apart from the others because it is an input: the constructor checks
// the matrices against it.
void fillRegistry(std::uint64_t nVar) {
    for (auto set : {OPTsizes::setmConstr, OPTsizes::setmIneq, OPTsizes::setmEq, OPTsizes::setnEq,
                     OPTsizes::setmFixed, OPTsizes::setmLB, OPTsizes::setmUB})
        set(sentinel);
    OPTsizes::setnVar(nVar);
}

// The six arrays of one case; each entry builds its array (or returns null).
using Make = std::function<hxArray*()>;
// A case holds recipes instead of arrays because its values are made before any test body runs,
// when no fixture scope exists yet to own an array.
Make none() { return [] { return nullptr; }; }
// Captures by value, so the sizes and the list outlive the call that made the recipe.
Make denseOf(std::uint64_t r, std::uint64_t c, std::vector<double> v = {}) {
    return [=] { return dense(r, c, v); };
}
Make sparseOf(std::uint64_t r, std::uint64_t c, std::vector<double> v = {}) {
    return [=] { return sparse(r, c, v); };
}

// What the registry holds after a failed construction: the counters written
// before the failing check, sentinel for the rest.
struct Registry {
    // A case fills these as real values followed by s. The three bound counts appear either all
    // written or all untouched, since no case stops between them.
    std::uint64_t nEq, mEq, mIneq, mLB, mUB, mFixed;
};
constexpr std::uint64_t s = sentinel;

struct FailureCase {
    const char* name;
    std::uint64_t nVar;
    Make A, b, Aeq, beq, lb, ub;
    const char* message;
    Registry after;
};

const char* const eqCols = "Size (column) mismatch in equality constraints.";
const char* const ineqCols = "Size (column) mismatch in inequality constraints.";
const char* const eqRows = "Size mismatch in equality constraints.";
const char* const eqRhsCols = "Size (column) mismatch in equality constraint RHS.";
const char* const ineqRows = "Size mismatch in inequality constraints.";
const char* const ineqRhsCols = "Size (column) mismatch in inequality constraint RHS.";
// Raised when a bound vector has fewer rows than there are variables, such as a 2-by-1 lower bound
// for three variables. A 1-by-3 row fails too, because its rows are counted and not its elements.
const char* const rowIndex = "Index exceed number of row.";
const char* const sparseBounds = "Sparse linear constraint object does not support bounds yet.";

class ConstructionFailure : public ConstraintTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConstructionFailure, RaisesTheFirstFaultAndKeepsOnlyEarlierRegistryWrites) {
    const FailureCase& c = GetParam();
    // The inputs are built before the counters are read, so they stand in both readings and only
    // what the constructor allocates can make a difference.
    hxArray* arrays[] = {c.A(), c.b(), c.Aeq(), c.beq(), c.lb(), c.ub()};
    fillRegistry(c.nVar);
    const auto before = dorvhost::counters();
    {
        dorvhost::ConsoleCapture console;
        EXPECT_HOST_ERROR(LinearConstraint(arrays[0], arrays[1], arrays[2], arrays[3], arrays[4], arrays[5]),
                          "dorv:dorvQelError:unhandledError", c.message);
        // The message also goes to the console, once and with nothing around it.
        EXPECT_EQ(console.text(), c.message);
    }
    const auto after = dorvhost::counters();
    EXPECT_EQ(after.blocksLive, before.blocksLive) << "index arrays not given back";
    EXPECT_EQ(after.arraysLive, before.arraysLive) << "derived blocks not destroyed";
    EXPECT_EQ(OPTsizes::getnEq(), c.after.nEq);
    EXPECT_EQ(OPTsizes::getmEq(), c.after.mEq);
    EXPECT_EQ(OPTsizes::getmIneq(), c.after.mIneq);
    EXPECT_EQ(OPTsizes::getmLB(), c.after.mLB);
    EXPECT_EQ(OPTsizes::getmUB(), c.after.mUB);
    EXPECT_EQ(OPTsizes::getmFixed(), c.after.mFixed);
    // The total is still the sentinel in every case, so a failed construction never leaves a total
    // that looks valid. The variable count is unchanged as well.
    EXPECT_EQ(OPTsizes::getmConstr(), sentinel);
    EXPECT_EQ(OPTsizes::getnVar(), c.nVar);
}

const std::vector<double> finite3 = {1, 2, 3};
const std::vector<double> infinite3 = {-inf, -inf, -inf};
const std::vector<double> upperInfinite3 = {inf, inf, inf};

// The expected registry shows how far construction got. A column mismatch in A or Aeq leaves only
// nEq written; a fault in beq adds mEq, and a fault in b or in a bound's length adds mIneq. The
// refusal of sparse bounds comes after counting: in SparseAWithLowerBound the single finite bound
// 0 already gives mLB = 1, with mUB and mFixed at 0.
INSTANTIATE_TEST_SUITE_P(
    SizeChecks, ConstructionFailure,
    ::testing::Values(
        FailureCase{"AeqColumns", 3, denseOf(1, 3), denseOf(1, 1), denseOf(2, 2), denseOf(2, 1), none(), none(),
                    eqCols, {2, s, s, s, s, s}},
        FailureCase{"AeqEmptyWithVariables", 3, denseOf(1, 3), denseOf(1, 1), denseOf(0, 0), denseOf(0, 1),
                    none(), none(), eqCols, {0, s, s, s, s, s}},
        FailureCase{"AeqColumnsBeforebRows", 3, denseOf(1, 3), denseOf(4, 1), denseOf(2, 4), denseOf(2, 1),
                    none(), none(), eqCols, {2, s, s, s, s, s}},
        FailureCase{"AColumns", 3, denseOf(1, 2), denseOf(1, 1), denseOf(2, 3), denseOf(2, 1), none(), none(),
                    ineqCols, {2, s, s, s, s, s}},
        FailureCase{"ANullWithVariables", 3, none(), denseOf(0, 1), denseOf(0, 3), denseOf(0, 1), none(), none(),
                    ineqCols, {0, s, s, s, s, s}},
        FailureCase{"beqRows", 3, denseOf(1, 3), denseOf(1, 1), denseOf(2, 3), denseOf(3, 1), none(), none(),
                    eqRows, {2, 2, s, s, s, s}},
        FailureCase{"beqTwoColumns", 3, denseOf(1, 3), denseOf(1, 1), denseOf(2, 3), denseOf(2, 2), none(),
                    none(), eqRhsCols, {2, 2, s, s, s, s}},
        FailureCase{"beqEmpty", 3, denseOf(1, 3), denseOf(1, 1), denseOf(0, 3), denseOf(0, 0), none(), none(),
                    eqRhsCols, {0, 0, s, s, s, s}},
        FailureCase{"beqNull", 3, denseOf(1, 3), denseOf(1, 1), denseOf(0, 3), none(), none(), none(), eqRhsCols,
                    {0, 0, s, s, s, s}},
        FailureCase{"bAsRow", 3, denseOf(3, 3), denseOf(1, 3), denseOf(0, 3), denseOf(0, 1), none(), none(),
                    ineqRows, {0, 0, 3, s, s, s}},
        FailureCase{"bTwoColumns", 3, denseOf(3, 3), denseOf(3, 2), denseOf(0, 3), denseOf(0, 1), none(), none(),
                    ineqRhsCols, {0, 0, 3, s, s, s}},
        FailureCase{"bNull", 0, denseOf(0, 0), none(), denseOf(0, 0), denseOf(0, 1), none(), none(), ineqRhsCols,
                    {0, 0, 0, s, s, s}},
        FailureCase{"lbEmptyubFull", 3, denseOf(0, 3), denseOf(0, 1), denseOf(0, 3), denseOf(0, 1),
                    denseOf(0, 0), denseOf(3, 1, finite3), rowIndex, {0, 0, 0, s, s, s}},
        FailureCase{"lbShort", 3, denseOf(0, 3), denseOf(0, 1), denseOf(0, 3), denseOf(0, 1), denseOf(2, 1),
                    denseOf(3, 1, finite3), rowIndex, {0, 0, 0, s, s, s}},
        FailureCase{"ubAsRow", 3, denseOf(0, 3), denseOf(0, 1), denseOf(0, 3), denseOf(0, 1),
                    denseOf(3, 1, finite3), denseOf(1, 3, finite3), rowIndex, {0, 0, 0, s, s, s}},
        FailureCase{"SparseAWithLowerBound", 3, sparseOf(1, 3, {1, 0, 1}), denseOf(1, 1), denseOf(0, 3),
                    denseOf(0, 1), denseOf(3, 1, {-inf, 0, -inf}), denseOf(3, 1, upperInfinite3), sparseBounds,
                    {0, 0, 1, 1, 0, 0}},
        FailureCase{"SparseAeqWithUpperBound", 3, denseOf(0, 3), denseOf(0, 1), sparseOf(1, 3, {0, 2, 0}),
                    denseOf(1, 1), denseOf(3, 1, infinite3), denseOf(3, 1, {inf, inf, 5}), sparseBounds,
                    {1, 1, 0, 0, 1, 0}},
        // An element a sparse bound vector does not store reads as 0: a finite bound.
        FailureCase{"SparseWithUnstoredBounds", 3, sparseOf(1, 3, {1, 1, 1}), denseOf(1, 1), denseOf(0, 3),
                    denseOf(0, 1), sparseOf(3, 1), denseOf(3, 1, upperInfinite3), sparseBounds,
                    {0, 0, 1, 3, 0, 0}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

using Construction = ConstraintTest;

TEST_F(Construction, NoVariablesSkipsColumnChecksAndBounds) {
    OPTsizes::setnVar(0);
    // A has 5 columns and Aeq has 4, which would be refused with any variables present. The
    // right-hand sides still have to match their rows, and the finite bounds are ignored.
    LinearConstraint c(dense(2, 5), column({1, 2}), dense(1, 4), column({3}), column({1, 2}), column({3, 4}));
    // Without variables there are no index arrays at all, so callers must not index them before
    // looking at the variable count.
    EXPECT_EQ(c.getindexLB(), nullptr);
    EXPECT_EQ(c.getindexUB(), nullptr);
    EXPECT_EQ(c.getindexFixed(), nullptr);
    EXPECT_EQ(OPTsizes::getmLB(), 0u);
    EXPECT_EQ(OPTsizes::getmUB(), 0u);
    EXPECT_EQ(OPTsizes::getmConstr(), 3u);
    EXPECT_EQ(c.getAlb().rows(), 0u);
    EXPECT_EQ(c.getAub().rows(), 0u);
}

TEST_F(Construction, RecordsEverySizeAndTheTotal) {
    OPTsizes::setnVar(5);
    LinearConstraint c(dense(3, 5), column({1, 2, 3}), dense(2, 5), column({1, 2}),
                       column({0, 1, 2, 3, -inf}), column({inf, inf, 7, inf, inf}));
    EXPECT_EQ(OPTsizes::getnEq(), 2u);
    EXPECT_EQ(OPTsizes::getmEq(), 2u);
    EXPECT_EQ(OPTsizes::getmIneq(), 3u);
    EXPECT_EQ(OPTsizes::getmLB(), 4u);
    EXPECT_EQ(OPTsizes::getmUB(), 1u);
    EXPECT_EQ(OPTsizes::getmFixed(), 0u);
    // 3 inequalities, 2 equalities, 4 finite lower bounds (0, 1, 2, 3) and 1 finite upper bound
    // (7) add up to 10.
    EXPECT_EQ(OPTsizes::getmConstr(), 10u);
    EXPECT_EQ(OPTsizes::getnVar(), 5u);
    EXPECT_EQ(c.getProblemType(), "Linear Constraints");
}

TEST_F(Construction, ProblemWithoutEqualitiesOrInequalities) {
    OPTsizes::setnVar(2);
    LinearConstraint c(dense(0, 2), dense(0, 1), dense(0, 2), dense(0, 1), nullptr, nullptr);
    EXPECT_EQ(OPTsizes::getmConstr(), 0u);
    // The index arrays exist even when no bound vector is given, with one noIndex entry per
    // variable.
    for (std::uint64_t i = 0; i < 2; ++i) EXPECT_EQ(c.getindexFixed()[i], noIndex);
}

TEST_F(Construction, StorageKindFollowsAOrAeq) {
    struct Case {
        std::uint64_t nVar;
        Make A, Aeq;
        bool sparse;
    };
    // One sparse matrix is enough to make the object sparse. The null cases need zero variables,
    // since a null A would otherwise fail the column check.
    const Case cases[] = {
        {2, denseOf(1, 2), denseOf(1, 2), false},
        {2, sparseOf(1, 2, {1, 1}), denseOf(1, 2), true},
        {2, denseOf(1, 2), sparseOf(1, 2, {1, 1}), true},
        {0, none(), denseOf(1, 0), true},   // wrapping no array counts as sparse
        {0, denseOf(1, 0), none(), true},
    };
    for (const Case& k : cases) {
        OPTsizes::setnVar(k.nVar);
        hxArray* A = k.A();
        hxArray* Aeq = k.Aeq();
        // Each right-hand side gets one row if its matrix exists and none if it is null, which
        // keeps the row checks satisfied in every case.
        LinearConstraint c(A, column(std::vector<double>(A ? 1 : 0)), Aeq,
                           column(std::vector<double>(Aeq ? 1 : 0)), nullptr, nullptr);
        EXPECT_EQ(c.isSparse(), k.sparse);
    }
}

TEST_F(Construction, GettersReturnTheMembersThemselves) {
    OPTsizes::setnVar(3);
    hxArray* A = dense(1, 3, {1, 2, 3});
    LinearConstraint c(A, column({4}), dense(0, 3), dense(0, 1), column({-inf, 0, -inf}), column({inf, inf, inf}));
    EXPECT_EQ(c.getA().getHostArray(), A);
    c.getA()(0, 1) = 20;   // writes reach the caller's array: it is borrowed
    // With a single row, the element (0, 1) is at position 1 of the column-ordered data.
    EXPECT_EQ(hxGetPr(A)[1], 20);
    EXPECT_EQ(&c.getA(), &c.getA());
    EXPECT_EQ(OPTsizes::getmLB(), 1u);
    ASSERT_NE(c.getindexLB(), nullptr);
    // Variable 1 is the only one with a finite lower bound, so it comes first in the index array.
    EXPECT_EQ(c.getindexLB()[0], 1u);
}

// Index arrays of 2^62 entries would need more bytes than a size can count.
TEST_F(Construction, TooManyVariablesForTheIndexArraysIsRefused) {
    // At 8 bytes an entry, 2^62 entries take 2^65 bytes, beyond what a 64-bit size can hold.
    const std::uint64_t huge = std::uint64_t{1} << 62;
    OPTsizes::setnVar(huge);
    const auto before = dorvhost::counters();
    dorvhost::ConsoleCapture console;
    // Zero rows let the array have 2^62 columns without any elements to store. It serves as both A
    // and Aeq, so the column checks pass and the index arrays are reached.
    hxArray* noRows = hxCreateNumericMatrix_730(0, huge, hxDOUBLE_CLASS, hxREAL);
    EXPECT_HOST_ERROR(LinearConstraint(noRows, dense(0, 1), noRows, dense(0, 1), nullptr, nullptr),
                      "dorv:dorvQelError:unhandledError", "Too many variables for the constraint index arrays.");
    // Only blocks are compared: the arrays made since the first reading belong to the test's scope
    // and are still live here.
    EXPECT_EQ(dorvhost::counters().blocksLive, before.blocksLive);
}

// A host that runs out of memory at any allocation of a construction gets
// every index array and derived block back.
TEST_F(Construction, OutOfMemoryAtAnyStepLosesNothing) {
    OPTsizes::setnVar(3);
    // Built once, outside the loop, so that the forced failure can only strike inside the
    // construction.
    hxArray* arrays[] = {dense(1, 3, {1, 1, 1}), column({1}), dense(1, 3, {1, 0, 0}), column({2}),
                         column({0, -inf, 1}), column({4, 5, inf})};
    bool completed = false;
    // Each round moves the failure one allocation further, until a construction finishes before
    // reaching it. The limit of 100 stops the loop if that never happens.
    for (std::uint64_t k = 1; !completed && k < 100; ++k) {
        const auto before = dorvhost::counters();
        dorvhost::failAllocationAt(k);
        try {
            // The object of the successful round ends with the try block, so the counters below
            // must balance in that round too.
            LinearConstraint c(arrays[0], arrays[1], arrays[2], arrays[3], arrays[4], arrays[5]);
            completed = true;
        } catch (const dorvhost::HostError& e) {
            EXPECT_EQ(e.identifier(), "host:outOfMemory") << "step " << k;
        }
        // Disarms the failure before the next round; in the last one it was set but never reached.
        dorvhost::failAllocationAt(0);
        const auto after = dorvhost::counters();
        EXPECT_EQ(after.blocksLive, before.blocksLive) << "step " << k;
        EXPECT_EQ(after.arraysLive, before.arraysLive) << "step " << k;
    }
    // Without this check, a construction that failed in every round would still pass.
    EXPECT_TRUE(completed);
}

}  // namespace
}  // namespace constrtest
