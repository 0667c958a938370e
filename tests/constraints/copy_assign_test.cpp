// Copying and assigning constraint objects: every object owns index arrays of
// its own, and copies stay inside both arrays when the number of variables in
// the registry has changed since either object was built.
#include <iostream>
#include <memory>
#include <sstream>

#include "constraint_support.h"

namespace constrtest {
namespace {

using CopyAssign = ConstraintTest;

std::unique_ptr<LinearConstraint> boundedObject(std::uint64_t nVar) {
    OPTsizes::setnVar(nVar);
    std::vector<double> lb(nVar, -inf), ub(nVar, inf);
    lb[nVar - 1] = 1;   // only the last variable bounded below
    ub[0] = 2;          // only the first bounded above
    return std::make_unique<LinearConstraint>(dense(1, nVar, std::vector<double>(nVar, 1.0)), column({3}),
                                              dense(0, nVar), dense(0, 1), column(lb), column(ub));
}

std::vector<std::uint64_t> entries(const std::uint64_t* array, std::uint64_t count) {
    return std::vector<std::uint64_t>(array, array + count);
}

TEST_F(CopyAssign, CopyHasItsOwnIndexArraysAndBlocks) {
    auto source = boundedObject(3);
    auto copy = std::make_unique<LinearConstraint>(*source);
    for (auto get : {&LinearConstraint::getindexLB, &LinearConstraint::getindexUB,
                     &LinearConstraint::getindexFixed}) {
        EXPECT_NE(((*copy).*get)(), ((*source).*get)());
        EXPECT_EQ(entries(((*copy).*get)(), 3), entries(((*source).*get)(), 3));
    }
    EXPECT_EQ(entries(copy->getindexLB(), 1), std::vector<std::uint64_t>{2});
    EXPECT_EQ(elements(copy->getAlb()), (std::vector<double>{0, 0, -1}));
    EXPECT_EQ(elements(copy->getbub()), std::vector<double>{2});
    EXPECT_EQ(copy->getProblemType(), "Linear Constraints");
    EXPECT_FALSE(copy->isSparse());

    // Either may end first; nothing is given back twice.
    auto second = std::make_unique<LinearConstraint>(*source);
    source.reset();
    EXPECT_EQ(entries(copy->getindexUB(), 1), std::vector<std::uint64_t>{0});
    copy.reset();
    second.reset();
}

TEST_F(CopyAssign, AssignmentKeepsTheTargetsArraysAndTakesTheEntries) {
    auto target = boundedObject(3);
    std::uint64_t* const targetLB = target->getindexLB();
    OPTsizes::setnVar(3);
    LinearConstraint source(dense(1, 3, {1, 1, 1}), column({3}), dense(0, 3), dense(0, 1),
                            column({5, -inf, -inf}), column({inf, inf, 6}));
    *target = source;
    EXPECT_EQ(target->getindexLB(), targetLB);
    EXPECT_EQ(entries(target->getindexLB(), 3), entries(source.getindexLB(), 3));
    EXPECT_EQ(entries(target->getindexUB(), 3), entries(source.getindexUB(), 3));
    EXPECT_EQ(elements(target->getblb()), std::vector<double>{-5});
    EXPECT_EQ(elements(target->getAub()), (std::vector<double>{0, 0, 1}));
}

TEST_F(CopyAssign, SelfAssignmentChangesNothing) {
    auto object = boundedObject(3);
    const auto before = entries(object->getindexLB(), 3);
    LinearConstraint& same = *object;
    *object = same;
    EXPECT_EQ(entries(object->getindexLB(), 3), before);
    EXPECT_EQ(elements(object->getAlb()), (std::vector<double>{0, 0, -1}));
}

// The target was built for 2 variables, the source for 4: the target's index
// arrays grow instead of being written past their end.
TEST_F(CopyAssign, AssignmentGrowsIndexArraysBuiltForFewerVariables) {
    OPTsizes::setnVar(2);
    LinearConstraint target(dense(0, 2), dense(0, 1), dense(0, 2), dense(0, 1), nullptr, nullptr);
    auto source = boundedObject(4);
    target = source.operator*();
    for (auto get : {&LinearConstraint::getindexLB, &LinearConstraint::getindexUB,
                     &LinearConstraint::getindexFixed})
        EXPECT_EQ(entries((target.*get)(), 4), entries(((*source).*get)(), 4));
    EXPECT_EQ(target.getindexLB()[0], 3u);
    EXPECT_EQ(elements(target.getAlb()), (std::vector<double>{0, 0, 0, -1}));
}

// The source was built for 2 variables and the registry now says 4: the copy
// takes the 2 entries there are and marks the rest as naming no variable.
TEST_F(CopyAssign, CopyNeverReadsPastTheSourcesIndexArrays) {
    auto source = boundedObject(2);
    OPTsizes::setnVar(4);
    LinearConstraint copy(*source);
    EXPECT_EQ(entries(copy.getindexLB(), 4),
              (std::vector<std::uint64_t>{source->getindexLB()[0], source->getindexLB()[1], noIndex, noIndex}));
    EXPECT_EQ(entries(copy.getindexFixed(), 4), std::vector<std::uint64_t>(4, noIndex));
}

TEST_F(CopyAssign, AssignmentOfOtherSizesFailsAtTheFirstMismatchedMember) {
    auto target = boundedObject(3);
    auto source = boundedObject(4);
    std::ostringstream sizes;
    std::streambuf* saved = std::cout.rdbuf(sizes.rdbuf());
    EXPECT_HOST_ERROR(*target = *source, "dorv:dorvQelError:unhandledError",
                      "Incompatible dimensions for matrix assignment");
    std::cout.rdbuf(saved);
    EXPECT_EQ(sizes.str(), "LHS Size: 1-by-3\nRHS Size: 1-by-4\n");
    EXPECT_EQ(target->getA().cols(), 3u);
}

TEST_F(CopyAssign, OutOfMemoryWhileCopyingLosesNothing) {
    auto source = boundedObject(3);
    bool completed = false;
    for (std::uint64_t k = 1; !completed && k < 100; ++k) {
        const auto before = dorvhost::counters();
        dorvhost::failAllocationAt(k);
        try {
            LinearConstraint copy(*source);
            completed = true;
        } catch (const dorvhost::HostError& e) {
            EXPECT_EQ(e.identifier(), "host:outOfMemory") << "step " << k;
        }
        dorvhost::failAllocationAt(0);
        EXPECT_EQ(dorvhost::counters().blocksLive, before.blocksLive) << "step " << k;
    }
    EXPECT_TRUE(completed);
}

}  // namespace
}  // namespace constrtest
