#include "testdata.h"

#include <sys/stat.h>

namespace dorvtest {

std::string sharedDataDir() { return "../shared/data"; }
std::string projectDataDir() { return std::string(DORV_SOURCE_DIR) + "/data"; }

bool haveSharedData() {
    struct stat info;
    return stat(sharedDataDir().c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace dorvtest
