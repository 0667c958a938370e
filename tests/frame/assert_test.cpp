// dorvAssert, hxArrayPrint and the build identification.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "dorvhost/host.h"
#include "dorvutil/frame.h"
#include "hxarray.h"
#include "hxservices.h"
#include "testdata.h"

namespace {

TEST(DorvAssert, TrueConditionPrintsNothingAndReturns) {
    dorvhost::ConsoleCapture console;
    dorvAssert(true, "never shown");
    EXPECT_EQ(console.text(), "");
}

struct FailingCase {
    const char* message;
};

class DorvAssertFails : public ::testing::TestWithParam<FailingCase> {};

TEST_P(DorvAssertFails, PrintsMessageLiterallyThenRaisesIt) {
    const char* message = GetParam().message;
    dorvhost::ConsoleCapture console;
    bool reachedAfterCall = false;
    EXPECT_HOST_ERROR((dorvAssert(false, message), reachedAfterCall = true),
                      "dorv:dorvQelError:unhandledError", message);
    EXPECT_FALSE(reachedAfterCall);
    EXPECT_EQ(console.text(), message);   // once, no line end added
}

INSTANTIATE_TEST_SUITE_P(Messages, DorvAssertFails,
                         ::testing::Values(FailingCase{"abc"}, FailingCase{"100% sure %s %d %n"},
                                           FailingCase{"two\nlines\n"}, FailingCase{""}));

TEST(HxArrayPrint, PassesCaptionAndArrayToTheHostDisplay) {
    dorvhost::HostScope scope;
    hxArray* a = hxCreateNumericMatrix_730(2, 1, hxDOUBLE_CLASS, hxREAL);
    hxGetPr(a)[0] = 1.5;
    hxGetPr(a)[1] = -2;

    dorvhost::ConsoleCapture viaLibrary;
    hxArrayPrint("caption %d", a);
    std::string printed = viaLibrary.text();
    viaLibrary.clear();
    ioPrintMatrix("caption %d", a);
    EXPECT_EQ(printed, viaLibrary.text());
    EXPECT_NE(printed.find("caption %d"), std::string::npos);
    EXPECT_NE(printed.find("1.5"), std::string::npos);
}

TEST(BuildIdentification, VersionIsFourDecimalFields) {
    ASSERT_NE(dorvutil_version, nullptr);
    EXPECT_TRUE(std::regex_match(dorvutil_version, std::regex(R"(\d+\.\d+\.\d+\.\d+)")))
        << dorvutil_version;
}

TEST(BuildIdentification, BuildDateIsElevenCharacters) {
    ASSERT_NE(dorvutil_build_date, nullptr);
    std::string date = dorvutil_build_date;
    EXPECT_EQ(date.size(), 11u);
    EXPECT_TRUE(std::regex_match(
        date, std::regex(R"((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123]\d \d{4})")))
        << date;
}

}  // namespace
