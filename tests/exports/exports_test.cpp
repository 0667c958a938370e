// What libdorvutil.so exports: exactly the classes, functions and data that the
// solver modules link against, and nothing else (no internal helpers, no
// library constants, no instantiations of standard templates).
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

struct Symbol {
    std::string demangled;
    char type;   // nm's letter: T/W function, D/B/R/V data
};

std::string demangle(const std::string& name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(
        abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), std::free);
    return status == 0 ? std::string(text.get()) : name;
}

// Raw name -> symbol, for every defined symbol of the library's dynamic table.
std::map<std::string, Symbol> readExportedSymbols() {
    const std::string command =
        std::string(DORV_NM) + " -D --defined-only --format=posix " + DORVUTIL_LIBRARY;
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

const std::map<std::string, Symbol>& exportedSymbols() {
    static const auto symbols = readExportedSymbols();
    return symbols;
}

// A required entry names a symbol exactly, or a function by its qualified name
// (any parameter list).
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

std::set<std::string> exportedNames() {
    std::set<std::string> names;
    for (const auto& [raw, symbol] : exportedSymbols()) names.insert(symbol.demangled);
    return names;
}

// The whole exported classes: members, static data, vtables and typeinfo.
const char* const exportedClasses =
    "(IEqnSolver|IEqnSolverSparse|EqnSolverSparseLDL|IoptLinearConstraint|LinearConstraint|"
    "OPTsizes|OPTMatrix<double>|MatrixPool|ArrayHolder)";
const char* const exportedFunctions =
    "(operator\\*|operator-|ccsTimesVector|ccsTransposeTimesVector|fullToSparseKX|tripletToCCS|"
    "createTridiagSparseTriplet|printTripletSparse|printCCSformatSparse|dorvAssert|hxArrayPrint)";

bool isAllowed(const std::string& raw, const Symbol& symbol) {
    static const std::vector<std::regex> allowed = {
        std::regex(std::string("^((vtable|typeinfo|typeinfo name) for )?") + exportedClasses +
                   "(::.*)?$"),
        std::regex(std::string("^") + exportedFunctions + "\\(.*\\)$"),
    };
    // Build identification, under plain C names.
    if (raw == "dorvutil_version" || raw == "dorvutil_build_date") return true;
    // Registration records the address sanitizer emits for exported data.
    if (raw.rfind("__odr_asan.", 0) == 0) return true;
#ifdef DORV_COVERAGE_BUILD
    // The coverage runtime linked into the library shares its state across
    // instrumented objects through these.
    if (raw.rfind("__gcov_", 0) == 0 || raw == "mangle_path") return true;
#endif
    for (const auto& pattern : allowed)
        if (std::regex_match(symbol.demangled, pattern)) return true;
    return false;
}

std::vector<std::string> requiredEntries() {
    std::vector<std::string> entries;
    const auto wholeClass = [&](const std::string& name) {
        for (const char* form : {"vtable for ", "typeinfo for ", "typeinfo name for "})
            entries.push_back(form + name);
        for (const std::string& member : {name, "~" + name, std::string("operator=")})
            entries.push_back(name + "::" + member);
    };
    const auto members = [&](const std::string& owner, std::initializer_list<const char*> names) {
        for (const char* member : names) entries.push_back(owner + "::" + member);
    };

    for (const char* name : {"IEqnSolver", "IEqnSolverSparse", "EqnSolverSparseLDL",
                             "IoptLinearConstraint", "LinearConstraint"})
        wholeClass(name);
    members("IEqnSolver", {"setApr", "setAir", "setAjc", "setNnz", "rank", "numNegEigenValues",
                           "getFlops", "getNnzL"});
    members("EqnSolverSparseLDL", {"init", "symfactor", "factor", "solve", "rank",
                                   "numNegEigenValues", "getFlops", "getNnzL"});
    members("LinearConstraint",
            {"isSparse", "reportConstraintInfo", "constrViolation", "Ax", "Aconstr", "ARow", "Aeqx",
             "Aeqconstr", "AeqRow", "Afixedx", "Afixedconstr", "AfixedRow", "Albx", "Albconstr",
             "AlbRow", "Aubx", "Aubconstr", "AubRow"});
    members("OPTsizes", {"operator=", "printConstrInfo"});
    for (const char* counter : {"mConstr", "mIneq", "mEq", "nEq", "mFixed", "mLB", "mUB", "nVar"}) {
        entries.push_back(std::string("OPTsizes::") + counter);
        entries.push_back(std::string("OPTsizes::set") + counter);
        entries.push_back(std::string("OPTsizes::get") + counter);
    }
    members("OPTMatrix<double>",
            {"OPTMatrix(unsigned long, unsigned long, bool)", "OPTMatrix(hxArray*)",
             "OPTMatrix(OPTMatrix<double> const&)", "~OPTMatrix()", "operator=",
             "operator()(unsigned long, unsigned long)",
             "operator()(unsigned long, unsigned long) const",
             "sparseTimesVector", "getRow", "getIr", "getJc", "getNzmax", "reshape", "attachArray",
             "destroyArray", "getInstanceCounter", "setInstanceCounter", "nextInstanceId",
             "poolPointer", "instanceCounter", "sharedZero", "pool"});
    members("MatrixPool", {"instance", "acquire", "addEntry", "next"});
    members("ArrayHolder", {"ArrayHolder(hxArray*)", "~ArrayHolder()", "operator=", "createSparse",
                            "release", "reset"});
    for (const char* function :
         {"operator*(OPTMatrix<double> const&, OPTMatrix<double> const&)",
          "operator-(OPTMatrix<double> const&, OPTMatrix<double> const&)", "ccsTimesVector",
          "ccsTransposeTimesVector", "fullToSparseKX", "tripletToCCS", "createTridiagSparseTriplet",
          "printTripletSparse", "printCCSformatSparse", "dorvAssert", "hxArrayPrint"})
        entries.push_back(function);
    return entries;
}

TEST(Exports, NothingOutsideTheInterfaceIsExported) {
    ASSERT_FALSE(exportedSymbols().empty());
    for (const auto& [raw, symbol] : exportedSymbols())
        EXPECT_TRUE(isAllowed(raw, symbol)) << "exported but not part of the interface: "
                                            << symbol.demangled << " (" << raw << ")";
}

TEST(Exports, EveryInterfaceNameIsExported) {
    const auto exported = exportedNames();
    for (const auto& entry : requiredEntries())
        EXPECT_TRUE(anyMatches(exported, entry)) << "not exported: " << entry;
}

TEST(Exports, BuildIdentificationIsPlainCData) {
    for (const char* name : {"dorvutil_version", "dorvutil_build_date"}) {
        const auto found = exportedSymbols().find(name);
        ASSERT_NE(found, exportedSymbols().end()) << name << " is not exported unmangled";
        EXPECT_NE(std::string("DRB").find(found->second.type), std::string::npos)
            << name << " is not a data object";
    }
}

}  // namespace
