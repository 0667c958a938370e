// The constants the library builds when it loads.
#include <gtest/gtest.h>

#include <limits>

#include "frame/constants.h"

TEST(LoadTimeConstants, HoldTheirValuesBeforeAnyCall) {
    EXPECT_EQ(dorv::sparseLDLSolverName, "Sparse MA57 LDL solver");
    EXPECT_EQ(dorv::linearConstraintsType, "Linear Constraints");
    EXPECT_EQ(dorv::realMax, std::numeric_limits<double>::max());
    EXPECT_STREQ(dorv::unhandledErrorId, "dorv:dorvQelError:unhandledError");
}
