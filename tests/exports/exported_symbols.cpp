#include "exported_symbols.h"

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace exportstest {
namespace {

std::string demangle(const std::string& name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(
        abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), std::free);
    return status == 0 ? std::string(text.get()) : name;
}

}  // namespace

std::map<std::string, Symbol> readExportedSymbols(const std::string& library) {
    const std::string command = std::string(DORV_NM) + " -D --defined-only --format=posix " + library;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    EXPECT_TRUE(pipe) << command;
    std::map<std::string, Symbol> symbols;
    if (!pipe) return symbols;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe.get())) {
        char name[4000];
        char type = 0;
        if (std::sscanf(line, "%3999s %c", name, &type) == 2) symbols[name] = Symbol{demangle(name), type};
    }
    return symbols;
}

std::set<std::string> demangledNames(const std::map<std::string, Symbol>& symbols) {
    std::set<std::string> names;
    for (const auto& [raw, symbol] : symbols) names.insert(symbol.demangled);
    return names;
}

bool matchesEntry(const std::string& demangled, const std::string& entry) {
    if (demangled == entry) return true;
    return entry.find('(') == std::string::npos && demangled.size() > entry.size() &&
           demangled.compare(0, entry.size(), entry) == 0 && demangled[entry.size()] == '(';
}

bool anyMatches(const std::set<std::string>& names, const std::string& entry) {
    for (const auto& name : names)
        if (matchesEntry(name, entry)) return true;
    return false;
}

bool isSanitizerRecord(const std::string& raw) { return raw.rfind("__odr_asan.", 0) == 0; }

}  // namespace exportstest
