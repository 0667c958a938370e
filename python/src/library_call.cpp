#include "library_call.h"

namespace dorvpy {

std::mutex& libraryMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace dorvpy
