// What libdorvutil.so exports: exactly the classes, functions and data that the
// solver modules link against, and nothing else (no internal helpers, no
// library constants, no instantiations of standard templates).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "exported_symbols.h"

namespace {

using namespace exportstest;

const std::map<std::string, Symbol>& exportedSymbols() {
    static const auto symbols = readExportedSymbols(DORVUTIL_LIBRARY);
    return symbols;
}

std::set<std::string> exportedNames() { return demangledNames(exportedSymbols()); }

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
    if (isSanitizerRecord(raw)) return true;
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
