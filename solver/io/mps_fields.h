// The MPS layouts: how a data line splits into fields, and its numbers.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvqp::mps {

// Fixed: fields in columns 2-3, 5-12, 15-22, 25-36, 40-47, 50-61, so names
// may hold blanks. Free: fields separated by blanks, names without them.
enum class Layout { free, fixed };

// The six places of a data line (type, name, name, number, name, number);
// an absent field is empty.
using Fields = std::array<std::string_view, 6>;

// The fixed layout's fields of a line, each trimmed of blanks.
Fields fixedFields(std::string_view line);

// True when the blanks between the fixed layout's fields and after the last
// one are blank, as in a file written in that layout.
bool fitsFixedGrid(std::string_view line);

// The blank-separated tokens of a line.
std::vector<std::string_view> tokens(std::string_view line);

// A decimal number, with the exponent written E or D (1.5D3), or Inf,
// Infinity with a sign; nothing for any other text (NaN, hexadecimal, "1.2x").
// Beyond the range of double it is ±inf.
std::optional<double> parseNumber(std::string_view text);

// A row's or column's name as messages quote it: 'name'.
inline std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

}  // namespace dorvqp::mps
