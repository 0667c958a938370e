// A whole file as bytes, gzip-compressed or not.
#pragma once

#include <string>

namespace dorvqp {

// The file's contents, decompressed when it is gzip data (told by its first
// bytes, not its name). Throws BadInput when it cannot be opened or the
// compressed data is damaged or ends early.
std::string readWholeFile(const std::string& path);

}  // namespace dorvqp
