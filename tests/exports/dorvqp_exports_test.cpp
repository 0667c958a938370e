// What libdorvqp.so exports: exactly what include/dorvqp/ marks DORVQP_API
// (functions, and the whole of an exported class), and nothing else: no
// solver internals, no dorvutil or reader helpers linked into it, no
// instantiations of standard templates.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "exported_symbols.h"

namespace {

using namespace exportstest;

const std::map<std::string, Symbol>& exportedSymbols() {
    static const auto symbols = readExportedSymbols(DORVQP_LIBRARY);
    return symbols;
}

struct Interface {
    std::set<std::string> functions;  // unqualified names of marked functions
    std::set<std::string> classes;    // marked classes
};

// The names the public headers mark: "DORVQP_API <type> name(" and
// "class DORVQP_API Name".
const Interface& markedInterface() {
    static const Interface marked = [] {
        Interface found;
        const std::regex function(R"(DORVQP_API\s+[^(]*?\b(\w+)\s*\()");
        const std::regex exportedClass(R"(class\s+DORVQP_API\s+(\w+))");
        for (const auto& entry : std::filesystem::directory_iterator(DORVQP_HEADER_DIR)) {
            std::ifstream in(entry.path());
            std::string line;
            std::smatch match;
            while (std::getline(in, line)) {
                if (line.find("#define") != std::string::npos) continue;
                if (std::regex_search(line, match, exportedClass)) found.classes.insert(match[1]);
                else if (std::regex_search(line, match, function)) found.functions.insert(match[1]);
            }
        }
        return found;
    }();
    return marked;
}

std::string alternatives(const std::set<std::string>& names) {
    std::string pattern;
    for (const auto& name : names) pattern += (pattern.empty() ? "" : "|") + name;
    return "(" + pattern + ")";
}

// A marked function in namespace dorvqp (a static member one level down), or
// any part of a marked class.
bool isMarked(const std::string& demangled) {
    static const std::regex function("^dorvqp::(\\w+::)?" + alternatives(markedInterface().functions) + "\\(.*\\)$");
    static const std::regex wholeClass("^((vtable|typeinfo|typeinfo name) for )?dorvqp::" +
                                       alternatives(markedInterface().classes) + "(::.*)?$");
    return std::regex_match(demangled, function) || std::regex_match(demangled, wholeClass);
}

TEST(DorvqpExports, TheHeadersMarkTheSolversInterface) {
    // Guards the reading of the headers: an empty reading would allow nothing
    // and require nothing.
    const Interface& marked = markedInterface();
    for (const char* name : {"solve", "validate", "fromTriplets", "readProblem", "writeSolution", "readSolution",
                             "measureSolution", "checkPrimalInfeasibility", "checkDualInfeasibility", "statusName"})
        EXPECT_EQ(marked.functions.count(name), 1u) << name;
    EXPECT_EQ(marked.classes, (std::set<std::string>{"BadInput", "Solver"}));
}

TEST(DorvqpExports, NothingOutsideTheInterfaceIsExported) {
    ASSERT_FALSE(exportedSymbols().empty());
    for (const auto& [raw, symbol] : exportedSymbols())
        EXPECT_TRUE(isSanitizerRecord(raw) || isMarked(symbol.demangled))
            << "exported but not part of the interface: " << symbol.demangled << " (" << raw << ")";
}

TEST(DorvqpExports, EveryMarkedNameIsExported) {
    const auto exported = demangledNames(exportedSymbols());
    const Interface& marked = markedInterface();
    for (const auto& name : marked.functions) {
        const std::regex qualified("^dorvqp::(\\w+::)?" + name + "\\(.*\\)$");
        bool found = false;
        for (const auto& symbol : exported) found = found || std::regex_match(symbol, qualified);
        EXPECT_TRUE(found) << "not exported: dorvqp::" << name;
    }
    for (const auto& name : marked.classes) {
        // Its members, or the typeinfo alone of a class that has none of its own.
        const std::regex member("^(typeinfo for )?dorvqp::" + name + "(::.*)?$");
        bool found = false;
        for (const auto& symbol : exported) found = found || std::regex_match(symbol, member);
        EXPECT_TRUE(found) << "no member exported: dorvqp::" << name;
    }
    // A caller catches the error by type: its typeinfo and vtable are shared.
    for (const char* form : {"vtable for ", "typeinfo for ", "typeinfo name for "})
        EXPECT_TRUE(anyMatches(exported, form + std::string("dorvqp::BadInput"))) << form << "BadInput";
}

}  // namespace
