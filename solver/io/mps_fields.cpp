#include "mps_fields.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace dorvqp::mps {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Zero-based first column and width of each field.
constexpr std::array<std::pair<std::size_t, std::size_t>, 6> fixedPlaces = {
    {{1, 2}, {4, 8}, {14, 8}, {24, 12}, {39, 8}, {49, 12}}};

bool equalsIgnoringCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t k = 0; k < text.size(); ++k)
        if ((text[k] | 0x20) != word[k]) return false;
    return true;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Fields fixedFields(std::string_view line) {
    Fields f;
    for (std::size_t k = 0; k < fixedPlaces.size(); ++k)
        if (fixedPlaces[k].first < line.size()) f[k] = trim(line.substr(fixedPlaces[k].first, fixedPlaces[k].second));
    return f;
}

bool fitsFixedGrid(std::string_view line) {
    for (std::size_t column : {0, 3, 12, 13, 22, 23, 36, 37, 38, 47, 48})
        if (column < line.size() && !blank(line[column])) return false;
    // Text past the last field would be cut off without a word.
    for (std::size_t column = 61; column < line.size(); ++column)
        if (!blank(line[column])) return false;
    return true;
}

Tokens tokens(std::string_view line) {
    Tokens out;
    std::size_t k = 0;
    while (k < line.size()) {
        while (k < line.size() && blank(line[k])) ++k;
        const std::size_t start = k;
        while (k < line.size() && !blank(line[k])) ++k;
        if (k == start) continue;
        if (out.count < Tokens::kept) out.first[out.count] = line.substr(start, k - start);
        ++out.count;
    }
    return out;
}

bool hasText(std::string_view line) {
    for (char c : line)
        if (!blank(c)) return true;
    return false;
}

std::optional<double> parseNumber(std::string_view text) {
    std::string_view body = text;
    const bool negative = !body.empty() && body.front() == '-';
    if (!body.empty() && (body.front() == '-' || body.front() == '+')) body.remove_prefix(1);
    if (equalsIgnoringCase(body, "inf") || equalsIgnoringCase(body, "infinity"))
        return negative ? -HUGE_VAL : HUGE_VAL;
    // Checked by hand: strtod alone would also take nan, hexadecimal and
    // trailing junk would stop it silently.
    std::string plain(text);
    std::size_t k = text.size() - body.size();
    std::size_t digits = 0;
    while (k < plain.size() && digit(plain[k])) ++k, ++digits;
    if (k < plain.size() && plain[k] == '.') {
        ++k;
        while (k < plain.size() && digit(plain[k])) ++k, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (k < plain.size() && (plain[k] == 'e' || plain[k] == 'E' || plain[k] == 'd' || plain[k] == 'D')) {
        plain[k++] = 'e';
        if (k < plain.size() && (plain[k] == '+' || plain[k] == '-')) ++k;
        std::size_t exponentDigits = 0;
        while (k < plain.size() && digit(plain[k])) ++k, ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    if (k != plain.size()) return std::nullopt;
    // from_chars rounds as strtod does, without its locale; beyond the range
    // of double (either way) strtod says what the value becomes.
    const char* first = plain.data() + (plain.front() == '+' ? 1 : 0);
    const char* end = plain.data() + plain.size();
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(first, end, value);
    if (read.ec == std::errc() && read.ptr == end) return value;
    return std::strtod(plain.c_str(), nullptr);
}

}  // namespace dorvqp::mps
