// The MPS layouts: how a data line splits into fields, and its numbers.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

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

// The blank-separated tokens of a line: the first ones, and how many there
// are in all (a data line has at most six fields, so more is a fault the
// caller names by the count).
struct Tokens {
    static constexpr std::size_t kept = 6;
    std::array<std::string_view, kept> first;
    std::size_t count = 0;
    bool empty() const { return count == 0; }
    std::size_t size() const { return count; }
    std::string_view operator[](std::size_t k) const { return first[k]; }
};
Tokens tokens(std::string_view line);

// True when the line holds more than blanks.
bool hasText(std::string_view line);

// A decimal number, with the exponent written E or D (1.5D3), or Inf,
// Infinity with a sign; nothing for any other text (NaN, hexadecimal, "1.2x").
// Beyond the range of double it is ±inf.
std::optional<double> parseNumber(std::string_view text);

// A row's or column's name as messages quote it: 'name'.
inline std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

}  // namespace dorvqp::mps
