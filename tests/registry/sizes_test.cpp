// The size registry: storage of the eight counters and the printout.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <thread>
#include <vector>

#include "dorvutil/constraints.h"

namespace {

using Setter = void (*)(std::uint64_t);
using Getter = std::uint64_t (*)();

struct Counter {
    const char* name;
    Setter set;
    Getter get;
};

const Counter kCounters[] = {
    {"mConstr", OPTsizes::setmConstr, OPTsizes::getmConstr},
    {"mIneq", OPTsizes::setmIneq, OPTsizes::getmIneq},
    {"mEq", OPTsizes::setmEq, OPTsizes::getmEq},
    {"nEq", OPTsizes::setnEq, OPTsizes::getnEq},
    {"mFixed", OPTsizes::setmFixed, OPTsizes::getmFixed},
    {"mLB", OPTsizes::setmLB, OPTsizes::getmLB},
    {"mUB", OPTsizes::setmUB, OPTsizes::getmUB},
    {"nVar", OPTsizes::setnVar, OPTsizes::getnVar},
};

std::string printed() {
    std::ostringstream captured;
    std::streambuf* saved = std::cout.rdbuf(captured.rdbuf());
    OPTsizes::printConstrInfo();
    std::cout.rdbuf(saved);
    return captured.str();
}

TEST(SizeRegistry, StartsAtZeroAndPrintsZeros) {
    for (const Counter& c : kCounters) EXPECT_EQ(c.get(), 0u) << c.name;
    EXPECT_EQ(printed(),
              "Total constraints: 0\n# equalities: 0\n# inequalities: 0\n# lower bounds: 0\n"
              "# upper bounds: 0\n# Fixed variables: 0\nNumber of variables: 0\n");
}

TEST(SizeRegistry, EachCounterStoresAnyValueIndependently) {
    const std::uint64_t values[] = {0, 1, 12345, std::numeric_limits<std::uint64_t>::max()};
    for (std::uint64_t v : values) {
        for (std::size_t i = 0; i < std::size(kCounters); ++i) kCounters[i].set(v + i);
        for (std::size_t i = 0; i < std::size(kCounters); ++i)
            EXPECT_EQ(kCounters[i].get(), v + i) << kCounters[i].name << " after " << v;
    }
}

TEST(SizeRegistry, PrintsSevenLabelledLinesInOrderWithoutnEq) {
    OPTsizes::setmConstr(10);
    OPTsizes::setmEq(2);
    OPTsizes::setnEq(99);
    OPTsizes::setmIneq(3);
    OPTsizes::setmLB(4);
    OPTsizes::setmUB(1);
    OPTsizes::setmFixed(0);
    OPTsizes::setnVar(18446744073709551615ull);
    EXPECT_EQ(printed(),
              "Total constraints: 10\n# equalities: 2\n# inequalities: 3\n# lower bounds: 4\n"
              "# upper bounds: 1\n# Fixed variables: 0\n"
              "Number of variables: 18446744073709551615\n");
}

TEST(SizeRegistry, AssignmentOnlyReturnsTheTarget) {
    OPTsizes::setmEq(7);
    OPTsizes a;
    OPTsizes b;
    EXPECT_EQ(&(a = b), &a);
    EXPECT_EQ(OPTsizes::getmEq(), 7u);
}

}  // namespace

namespace {

// Each thread has its own registry, all 0 when the thread starts: a
// constraint object built on one thread does not change another's sizes.
TEST(OPTsizes, EachThreadHasItsOwnRegistry) {
    for (const Counter& c : kCounters) c.set(7);
    std::vector<std::uint64_t> seen;
    std::thread other([&] {
        for (const Counter& c : kCounters) {
            seen.push_back(c.get());
            c.set(11);
        }
    });
    other.join();
    for (std::size_t k = 0; k < std::size(kCounters); ++k) {
        EXPECT_EQ(seen[k], 0u) << kCounters[k].name;
        EXPECT_EQ(kCounters[k].get(), 7u) << kCounters[k].name;
    }
}

}  // namespace
