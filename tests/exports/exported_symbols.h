// The dynamic symbol table of a built shared library, read with nm, and the
// matching of demangled names against interface entries.
#pragma once

#include <map>
#include <set>
#include <string>

namespace exportstest {

struct Symbol {
    std::string demangled;
    char type;  // nm's letter: T/W function, D/B/R/V data, u unique
};

// Raw name -> symbol, for every defined symbol of the library's dynamic table.
std::map<std::string, Symbol> readExportedSymbols(const std::string& library);
std::set<std::string> demangledNames(const std::map<std::string, Symbol>& symbols);

// A required entry names a symbol exactly, or a function by its qualified name
// (any parameter list).
bool matchesEntry(const std::string& demangled, const std::string& entry);
bool anyMatches(const std::set<std::string>& names, const std::string& entry);

// Registration records the address sanitizer emits for exported data.
bool isSanitizerRecord(const std::string& raw);

}  // namespace exportstest
