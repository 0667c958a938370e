// Where the tests find their data, and small helpers shared by all areas.
#pragma once

#include <functional>
#include <string>

namespace dorvtest {

// ../shared/data relative to the project root (tests run from the root).
std::string sharedDataDir();
// The project's own data folder (ships with the tree).
std::string projectDataDir();
// True when ../shared/data is present (it is beside the clone in CI).
bool haveSharedData();
// The identifier of the IUserException that `call` throws, "" when none.
std::string thrownIdentifier(const std::function<void()>& call);

}  // namespace dorvtest

// Expects `statement` to raise the host error with this identifier and text.
#define EXPECT_HOST_ERROR(statement, expectedId, expectedText)                      \
    do {                                                                            \
        bool dorvRaised_ = false;                                                   \
        try {                                                                       \
            statement;                                                              \
        } catch (const dorvhost::HostError& dorvError_) {                           \
            dorvRaised_ = true;                                                     \
            EXPECT_EQ(dorvError_.identifier(), std::string(expectedId));            \
            EXPECT_EQ(dorvError_.text(), std::string(expectedText));                \
        }                                                                           \
        EXPECT_TRUE(dorvRaised_) << "no host error from: " #statement;              \
    } while (0)
