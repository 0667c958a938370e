// Host console: utPrintf and its capture, utGetRealMax.
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <vector>

#include "dorvhost/host.h"
#include "hxutil.h"

namespace dorvhost {
namespace {
// A capture is the calling thread's: what another thread prints meanwhile
// goes to its own captures, or to standard output.
thread_local ConsoleCapture* innermostCapture = nullptr;
}

ConsoleCapture::ConsoleCapture() : outer_(innermostCapture) { innermostCapture = this; }
ConsoleCapture::~ConsoleCapture() { innermostCapture = outer_; }

void consoleWrite(const char* data, std::size_t size) {
    if (innermostCapture) {
        innermostCapture->append(data, size);
    } else {
        std::fwrite(data, 1, size, stdout);
        std::fflush(stdout);
    }
}
}  // namespace dorvhost

int utPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        dorvhost::consoleWrite(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    return length;
}

double utGetRealMax() { return std::numeric_limits<double>::max(); }
