// constrViolation on problems of the QP test set against the same residuals
// computed with Eigen straight from the files.
#include <Eigen/SparseCore>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "constraint_support.h"
#include "qpdata.h"

namespace constrtest {
namespace {

struct QpCase {
    const char* name;
    qpdata::Storage storage;
};

// The residuals the object should give, built from the file's rows: equality
// rows first, then per remaining row the upper side and the negated lower side.
Eigen::VectorXd referenceResiduals(const qpdata::Constraints& p, const Eigen::VectorXd& x, double& scale) {
    Eigen::SparseMatrix<double> A(p.A.rows, p.A.cols);
    std::vector<Eigen::Triplet<double>> entries;
    std::vector<double> rowSums(p.A.rows, 0.0);
    for (std::size_t k = 0; k < p.A.value.size(); ++k) {
        entries.emplace_back(p.A.row[k], p.A.col[k], p.A.value[k]);
        rowSums[p.A.row[k]] += std::fabs(p.A.value[k]);
    }
    A.setFromTriplets(entries.begin(), entries.end());
    const Eigen::VectorXd ax = A * x;

    std::vector<double> equalities, inequalities;
    double normA = 0, normB = 0;
    for (Eigen::Index i = 0; i < A.rows(); ++i) {
        const double l = p.l[i], u = p.u[i];
        if (l == u && qpdata::isFiniteBound(u)) {
            equalities.push_back(ax[i] - u);
        } else {
            if (qpdata::isFiniteBound(u)) inequalities.push_back(ax[i] - u);
            if (qpdata::isFiniteBound(l)) inequalities.push_back(l - ax[i]);
        }
        if (qpdata::isFiniteBound(u) || qpdata::isFiniteBound(l)) normA = std::max(normA, rowSums[i]);
        for (double v : {l, u})
            if (qpdata::isFiniteBound(v)) normB = std::max(normB, std::fabs(v));
    }
    scale = normA * x.cwiseAbs().maxCoeff() + normB;
    equalities.insert(equalities.end(), inequalities.begin(), inequalities.end());
    return Eigen::Map<Eigen::VectorXd>(equalities.data(), equalities.size());
}

class QpData : public ConstraintTest, public ::testing::WithParamInterface<QpCase> {};

TEST_P(QpData, ViolationMatchesIndependentResiduals) {
    if (!dorvtest::haveSharedData()) GTEST_SKIP() << "no ../shared/data";
    const QpCase& c = GetParam();
    const qpdata::Constraints problem = qpdata::readConstraints(dorvtest::sharedDataDir() + "/qp/" + c.name);
    const qpdata::ConstraintArrays arrays(problem, c.storage);
    OPTsizes::setnVar(arrays.nVar());
    LinearConstraint object(arrays.A(), arrays.b(), arrays.Aeq(), arrays.beq(), arrays.lb(), arrays.ub());
    EXPECT_EQ(object.isSparse(), c.storage == qpdata::Storage::Sparse);

    std::mt19937 random(20261222);
    std::uniform_real_distribution<double> uniform(-10.0, 10.0);
    Eigen::VectorXd x(arrays.nVar());
    OPTMatrix<double> point(arrays.nVar(), 1, false);
    for (std::uint64_t j = 0; j < arrays.nVar(); ++j) point(j, 0) = x[j] = uniform(random);

    double scale = 0;
    const Eigen::VectorXd expected = referenceResiduals(problem, x, scale);
    const OPTMatrix<double> r = object.constrViolation(point);
    ASSERT_EQ(r.rows(), std::max<std::uint64_t>(expected.size(), 1));
    double worst = 0;
    for (Eigen::Index i = 0; i < expected.size(); ++i) worst = std::max(worst, std::fabs(r(i, 0) - expected[i]));
    EXPECT_LE(worst, 1e-12 * scale) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Problems, QpData,
                         ::testing::Values(QpCase{"HS21", qpdata::Storage::Dense},
                                           QpCase{"HS76", qpdata::Storage::Dense},
                                           QpCase{"GENHS28", qpdata::Storage::Dense},
                                           QpCase{"QAFIRO", qpdata::Storage::Dense},
                                           QpCase{"QADLITTL", qpdata::Storage::Dense},
                                           QpCase{"QSCAGR7", qpdata::Storage::Sparse},
                                           QpCase{"CVXQP1_M", qpdata::Storage::Sparse},
                                           QpCase{"QSHIP08L", qpdata::Storage::Sparse}),
                         [](const ::testing::TestParamInfo<QpCase>& info) {
                             return std::string(info.param.name) +
                                    (info.param.storage == qpdata::Storage::Dense ? "_dense" : "_sparse");
                         });

}  // namespace
}  // namespace constrtest
