// A whole file as bytes, gzip-compressed or not.
#pragma once

#include <string>

namespace dorvqp {

// The path that stands for standard input.
inline constexpr const char* standardInputPath = "-";

// The file's contents (standardInputPath: standard input's, to its end),
// decompressed when it is gzip data (told by its first bytes, not its name).
// Throws BadInput when it cannot be opened or the compressed data is damaged
// or ends early.
std::string readWholeFile(const std::string& path);

}  // namespace dorvqp
