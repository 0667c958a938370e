// Instance numbers from a fresh process: the only test of this program, so it
// sees the counter as the library left it at load however the tests are run.
#include <gtest/gtest.h>

#include "dorvutil/matrix.h"

namespace {

TEST(InstanceNumbering, CountsFrom101AndCopiesAdd1000) {
    ASSERT_EQ(OPTMatrix<double>::getInstanceCounter(), 100);
    OPTMatrix<double> first(2, 2, false);
    OPTMatrix<double> second(nullptr);
    EXPECT_EQ(first.getInstanceId(), 101);
    EXPECT_EQ(second.getInstanceId(), 102);

    OPTMatrix<double> copy(first);
    EXPECT_EQ(copy.getInstanceId(), 1101);
    EXPECT_EQ(OPTMatrix<double>::getInstanceCounter(), 102);
}

}  // namespace
