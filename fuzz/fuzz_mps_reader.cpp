// The MPS/QPS reader on arbitrary file contents, plain or gzip: it either
// refuses the file with BadInput naming the file (and a line where there is
// one), or returns a problem that validates, whose names fit its sizes, and
// that writeQps writes and readMps reads back to the same sizes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "dorvqp/io.h"
#include "fuzz_support.h"

namespace {

// A file the reader can open by name, without touching the disk.
std::string memoryFile(const char* name) {
    const int fd = memfd_create(name, 0);
    DORV_CHECK(fd >= 0);
    return "/proc/self/fd/" + std::to_string(fd);
}

const std::string& inputFile(const std::uint8_t* data, std::size_t size) {
    static const std::string path = memoryFile("mps-fuzz");
    FILE* out = std::fopen(path.c_str(), "wb");
    DORV_CHECK(out && std::fwrite(data, 1, size, out) == size && std::fclose(out) == 0);
    return path;
}

void checkRoundTrip(const dorvqp::Problem& p) {
    static const std::string path = memoryFile("qps-fuzz");
    dorvqp::writeQps(path, p);
    const dorvqp::Problem back = dorvqp::readMps(path);
    DORV_CHECK(back.n == p.n && back.m == p.m);
    DORV_CHECK(back.A.nonzeros() <= p.A.nonzeros() && back.maximize == p.maximize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = inputFile(data, size);
    for (const bool relax : {false, true}) {
        dorvqp::ReadOptions options;
        options.relaxIntegers = relax;
        std::size_t warnings = 0;
        options.warning = [&](const std::string& w) {
            DORV_CHECK(w.compare(0, path.size() + 1, path + ":") == 0);
            ++warnings;
        };
        try {
            const dorvqp::Problem p = dorvqp::readMps(path, options);
            dorvqp::validate(p);
            DORV_CHECK(static_cast<std::int64_t>(p.variableNames.size()) == p.n);
            DORV_CHECK(static_cast<std::int64_t>(p.rowNames.size()) == p.m);
            checkRoundTrip(p);
        } catch (const dorvqp::BadInput& e) {
            const std::string text = e.what();
            DORV_CHECK(text.compare(0, path.size() + 1, path + ":") == 0);
            DORV_CHECK(warnings == 0);  // a refused file leaves no half-read warnings behind
        }
    }
    return 0;
}
