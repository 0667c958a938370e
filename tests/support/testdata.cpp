#include "testdata.h"

#include <sys/stat.h>

#include "hxexception.h"

namespace dorvtest {

std::string sharedDataDir() { return "../shared/data"; }
std::string projectDataDir() { return std::string(DORV_SOURCE_DIR) + "/data"; }

bool haveSharedData() {
    struct stat info;
    return stat(sharedDataDir().c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string thrownIdentifier(const std::function<void()>& call) {
    try {
        call();
    } catch (const IUserException& e) {
        return e.identifier();
    }
    return "";
}

}  // namespace dorvtest
