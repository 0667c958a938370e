// The console report: the registry's counts in their fixed order, and the
// storage kind as the object's own isSparse() tells it.
#include "constraint_support.h"

namespace constrtest {
namespace {

using Report = ConstraintTest;

std::string reported(LinearConstraint& c) {
    dorvhost::ConsoleCapture console;
    c.reportConstraintInfo();
    return console.text();
}

TEST_F(Report, PrintsTheRegistryCountsAndTheStorageKind) {
    OPTsizes::setnVar(5);
    LinearConstraint c(dense(3, 5), column({1, 2, 3}), dense(2, 5), column({1, 2}), column({0, 1, 2, 3, -inf}),
                       column({inf, inf, inf, inf, inf}));
    EXPECT_EQ(reported(c),
              "\nLinear constraints:\n #variables: 5\n #inequalities: 3\n #equalities: 2\n"
              " #lower bounds: 4\n #upper bounds: 0\n #Fixed variables: 0\n#Total constraints: 9\n"
              "Constraints are dense\n");
}

// The counts describe the registry, not the object reporting.
TEST_F(Report, CountsComeFromTheRegistry) {
    OPTsizes::setnVar(2);
    LinearConstraint c(sparse(1, 2, {1, 1}), column({1}), dense(0, 2), dense(0, 1), nullptr, nullptr);
    OPTsizes::setmEq(7);
    OPTsizes::setmConstr(8);
    EXPECT_EQ(reported(c),
              "\nLinear constraints:\n #variables: 2\n #inequalities: 1\n #equalities: 7\n"
              " #lower bounds: 0\n #upper bounds: 0\n #Fixed variables: 0\n#Total constraints: 8\n"
              "Constraints are sparse\n");
}

class ClaimsSparse : public LinearConstraint {
public:
    using LinearConstraint::LinearConstraint;
    bool isSparse() override { return true; }
};

TEST_F(Report, LastLineFollowsAnOverriddenIsSparse) {
    OPTsizes::setnVar(1);
    ClaimsSparse c(dense(1, 1, {1}), column({1}), dense(0, 1), dense(0, 1), nullptr, nullptr);
    const std::string text = reported(c);
    EXPECT_EQ(text.substr(text.rfind("Constraints")), "Constraints are sparse\n");
}

}  // namespace
}  // namespace constrtest
