// zlib's gz interface reads plain files unchanged, so one loop serves both.
#include "whole_file.h"

#include <unistd.h>
#include <zlib.h>

#include <memory>

#include "dorvqp/problem.h"

namespace dorvqp {

std::string readWholeFile(const std::string& path) {
    // Standard input through a duplicate of its descriptor, which gzclose
    // closes while stdin stays open.
    const bool standardInput = path == standardInputPath;
    gzFile opened = standardInput ? gzdopen(dup(STDIN_FILENO), "rb") : gzopen(path.c_str(), "rb");
    const std::unique_ptr<gzFile_s, int (*)(gzFile)> file(opened, gzclose);
    if (!file) throw BadInput(path + ": cannot open");
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const int got = gzread(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            int code = Z_OK;
            const char* message = gzerror(file.get(), &code);
            throw BadInput(path + ": " +
                           (code == Z_ERRNO ? std::string("read error") : "damaged compressed data (" + std::string(message) + ")"));
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    // gzread returns what it could before the end of a cut-off stream and
    // reports the cut only through gzerror.
    int code = Z_OK;
    gzerror(file.get(), &code);
    if (code == Z_BUF_ERROR) throw BadInput(path + ": compressed data ends early (truncated file)");
    if (code != Z_OK) throw BadInput(path + ": damaged compressed data");
    return text;
}

}  // namespace dorvqp
