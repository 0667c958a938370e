// Performance profile: fraction of problems solved against time, drawn by
// gnuplot from suite CSV files (one curve per file).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dorvqpcli {

// curves: (label, CSV path). Returns false (with a message on stderr) when
// gnuplot fails.
bool writeProfile(const std::vector<std::pair<std::string, std::string>>& curves, const std::string& png);

}  // namespace dorvqpcli
