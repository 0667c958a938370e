// The problem path the command line and the library's users hand over.
#include <filesystem>

#include "dorvqp/io.h"
#include "whole_file.h"

namespace dorvqp {

Problem readProblem(const std::string& path, const ReadOptions& options) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (path == standardInputPath) return readMps(path, options);
    if (fs::is_directory(path, error)) return readProblemDirectory(path);
    if (!fs::exists(path, error)) throw BadInput(path + ": no such file or directory");
    if (!fs::is_regular_file(path, error))
        throw BadInput(path + ": neither a problem directory nor a regular file");
    return readMps(path, options);
}

}  // namespace dorvqp
