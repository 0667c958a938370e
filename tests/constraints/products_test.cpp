// Products, residuals and rows of the constraint blocks, for dense and sparse
// objects alike, and the errors of mismatched points.
#include "constraint_support.h"

namespace constrtest {
namespace {

// A = [1 2 0; 0 -1 3], b = [1; 2]; Aeq = [1 1 1], beq = [6].
const std::vector<double> AValues = {1, 2, 0, 0, -1, 3};
const std::vector<double> AeqValues = {1, 1, 1};

class Products : public ConstraintTest, public ::testing::WithParamInterface<bool> {
protected:
    LinearConstraint make() {
        OPTsizes::setnVar(3);
        const bool s = GetParam();
        return LinearConstraint(s ? sparse(2, 3, AValues) : dense(2, 3, AValues), column({1, 2}),
                                s ? sparse(1, 3, AeqValues) : dense(1, 3, AeqValues), column({6}),
                                s ? nullptr : column({0, -inf, 1}), s ? nullptr : column({inf, 4, inf}));
    }
};

TEST_P(Products, ProductsAndResidualsOfTheInputBlocks) {
    LinearConstraint c = make();
    EXPECT_EQ(c.isSparse(), GetParam());
    const OPTMatrix<double> x = point({1, 2, 3});
    EXPECT_EQ(elements(c.Ax(x)), (std::vector<double>{5, 7}));
    EXPECT_EQ(elements(c.Aconstr(x)), (std::vector<double>{4, 5}));
    EXPECT_EQ(elements(c.Aeqx(x)), std::vector<double>{6});
    EXPECT_EQ(elements(c.Aeqconstr(x)), std::vector<double>{0});
    const OPTMatrix<double> product = c.Ax(x);
    EXPECT_FALSE(product.isSparse());
    EXPECT_EQ(product.cols(), 1u);
}

TEST_P(Products, FixedBlockHasNoRows) {
    LinearConstraint c = make();
    const OPTMatrix<double> x = point({1, 2, 3});
    for (const OPTMatrix<double>& r : {c.Afixedx(x), c.Afixedconstr(x)}) {
        EXPECT_EQ(r.rows(), 0u);
        EXPECT_EQ(r.cols(), 1u);
    }
    // No row to give: the dense block reports the index, the sparse one gives
    // the empty matrix the host's failed row extraction stands for.
    if (GetParam()) {
        const OPTMatrix<double> row = c.AfixedRow(0);
        EXPECT_TRUE(row.isSparse());
        EXPECT_EQ(row.numel(), 0u);
    } else {
        EXPECT_HOST_ERROR(c.AfixedRow(0), "dorv:dorvQelError:unhandledError", "Index exceed number of row.");
    }
}

TEST_P(Products, RowsOfTheInputBlocks) {
    LinearConstraint c = make();
    EXPECT_EQ(elements(c.ARow(1)), (std::vector<double>{0, -1, 3}));
    EXPECT_EQ(elements(c.AeqRow(0)), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(c.ARow(1).rows(), 1u);
}

TEST_P(Products, MismatchedPointsRaiseTheMatrixErrors) {
    LinearConstraint c = make();
    const char* const id = "dorv:dorvQelError:unhandledError";
    const OPTMatrix<double> shortPoint = point({1, 2});
    EXPECT_HOST_ERROR(c.Ax(shortPoint), id, "Incompatible dimensions for matrix multiplication");
    EXPECT_HOST_ERROR(c.Aeqconstr(shortPoint), id, "Incompatible dimensions for matrix multiplication");
    EXPECT_HOST_ERROR(c.Afixedx(shortPoint), id, "Incompatible dimensions for matrix multiplication");

    OPTMatrix<double> twoColumns(3, 2, false);
    for (std::uint64_t j = 0; j < 2; ++j)
        for (std::uint64_t i = 0; i < 3; ++i) twoColumns(i, j) = 1.0 + i + j;
    if (GetParam()) {
        EXPECT_HOST_ERROR(c.Ax(twoColumns), id, "No efficient implementation for sparse matrix multiplication");
    } else {
        // A dense block multiplies several points at once; the residual
        // cannot subtract a single right-hand side from them.
        EXPECT_EQ(elements(c.Ax(twoColumns)), (std::vector<double>{5, 8, 7, 9}));
        EXPECT_HOST_ERROR(c.Aconstr(twoColumns), id, "Incompatible dimensions for matrix subtraction");
    }
}

INSTANTIATE_TEST_SUITE_P(Storage, Products, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Sparse" : "Dense");
                         });

using BoundProducts = ConstraintTest;

TEST_F(BoundProducts, ResidualIsPositiveExactlyByTheShortfall) {
    OPTsizes::setnVar(3);
    LinearConstraint c(dense(0, 3), dense(0, 1), dense(0, 3), dense(0, 1), column({0, -inf, 1}),
                       column({inf, 4, inf}));
    const OPTMatrix<double> x = point({-2, 7, 3});
    EXPECT_EQ(elements(c.Albx(x)), (std::vector<double>{2, -3}));
    EXPECT_EQ(elements(c.Albconstr(x)), (std::vector<double>{2, -2}));   // x0 is 2 below 0; x2 meets 1
    EXPECT_EQ(elements(c.Aubx(x)), std::vector<double>{7});
    EXPECT_EQ(elements(c.Aubconstr(x)), std::vector<double>{3});         // x1 is 3 above 4
    EXPECT_EQ(elements(c.AlbRow(1)), (std::vector<double>{0, 0, -1}));
    EXPECT_EQ(elements(c.AubRow(0)), (std::vector<double>{0, 1, 0}));
    EXPECT_HOST_ERROR(c.AlbRow(2), "dorv:dorvQelError:unhandledError", "Index exceed number of row.");
    EXPECT_HOST_ERROR(c.ARow(0), "dorv:dorvQelError:unhandledError", "Index exceed number of row.");
}

// A right-hand side held sparse stores fewer values than it has rows: the
// residual refuses it rather than reading it as a dense column.
TEST_F(BoundProducts, SparseRightHandSideIsRefusedByTheResidual) {
    OPTsizes::setnVar(2);
    LinearConstraint c(dense(3, 2, {1, 0, 0, 1, 1, 1}), sparse(3, 1, {0, 0, 5}), dense(0, 2), dense(0, 1), nullptr,
                       nullptr);
    EXPECT_EQ(elements(c.Ax(point({1, 2}))), (std::vector<double>{1, 2, 3}));
    EXPECT_THROW(
        try { c.Aconstr(point({1, 2})); } catch (const dorvhost::HostError& e) {
            EXPECT_EQ(e.identifier(), "dorv:dorvQelError:unhandledError");
            throw;
        },
        dorvhost::HostError);
}

// A derived class that scales the inequality product sees its override used by
// the residual.
class ScaledInequalities : public LinearConstraint {
public:
    using LinearConstraint::LinearConstraint;
    OPTMatrix<double> Ax(const OPTMatrix<double>& x) override {
        OPTMatrix<double> product = LinearConstraint::Ax(x);
        for (std::uint64_t i = 0; i < product.rows(); ++i) product(i, 0) *= 10;
        return product;
    }
};

TEST_F(BoundProducts, ResidualUsesAnOverriddenProduct) {
    OPTsizes::setnVar(2);
    ScaledInequalities c(dense(1, 2, {1, 1}), column({3}), dense(0, 2), dense(0, 1), nullptr, nullptr);
    EXPECT_EQ(elements(c.Aconstr(point({1, 2}))), std::vector<double>{27});
    EXPECT_EQ(elements(c.constrViolation(point({1, 2}))), std::vector<double>{27});
}

}  // namespace
}  // namespace constrtest
