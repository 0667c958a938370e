// The host's error call and console.
#include <gtest/gtest.h>

#include "dorvhost/host.h"
#include "hxarray.h"
#include "hxutil.h"
#include "testdata.h"

namespace {

TEST(HostError, BothCallsCarryIdentifierAndTextToTheCatcher) {
    EXPECT_HOST_ERROR(hxErrMsgIdAndTxt("a:b:c", "text %d"), "a:b:c", "text %d");
    EXPECT_HOST_ERROR(hxErrMsgTxt("x:y:z", "line\n"), "x:y:z", "line\n");
}

TEST(HostError, UnwindsThroughCallerFrames) {
    struct Guard {
        bool& destroyed;
        ~Guard() { destroyed = true; }
    };
    bool destroyed = false;
    try {
        Guard guard{destroyed};
        hxErrMsgIdAndTxt("a:b:c", "t");
    } catch (const dorvhost::HostError&) {
    }
    EXPECT_TRUE(destroyed);
}

TEST(Console, CaptureCollectsFormattedOutputAndNests) {
    dorvhost::ConsoleCapture outer;
    utPrintf("n=%i ", 3);
    {
        dorvhost::ConsoleCapture inner;
        utPrintf("%s", "inner");
        EXPECT_EQ(inner.text(), "inner");
    }
    utPrintf("%.1f", 2.5);
    EXPECT_EQ(outer.text(), "n=3 2.5");
}

TEST(Console, WritesToStandardOutputWithoutCapture) {
    testing::internal::CaptureStdout();
    utPrintf("plain %i\n", 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "plain 7\n");
}

TEST(HostUtility, RealMaxIsTheLargestFiniteDouble) {
    EXPECT_EQ(utGetRealMax(), std::numeric_limits<double>::max());
}

}  // namespace
