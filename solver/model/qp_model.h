// The scaled QP in the form the interior-point method works on:
//     min 1/2 x'Px + q'x   s.t.   Aeq x = beq,   G x <= h
// Rows with l = u become equalities; every finite side of the other rows
// becomes an inequality row of G (u as the row itself, l as its negation).
// The constraint data live in a LinearConstraint over sparse host arrays, which
// answers the products and residuals; P is held as its lower triangle.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dorvutil/constraints.h"
#include "dorvutil/matrix.h"
#include "qp_data.h"

namespace dorvqp {

// How a row of A enters the method.
enum class RowKind {
    Free,       // both sides infinite: dropped
    Equality,   // l = u: a row of Aeq and of the KKT matrix
    General,    // inequality with two or more entries: a row of the KKT matrix
    Singleton,  // inequality with one entry: folded into the KKT diagonal
    Empty,      // inequality with no entries: only its slack moves
    Implied,    // bound on a variable that an equality fixes, met by the fixed value: dropped
    Forcing,    // inequality that only the bounds of its variables meet: those become equalities, it is dropped
};

struct RowInfo {
    RowKind kind = RowKind::Free;
    std::int64_t eqIndex = -1;   // position in Aeq (equalities)
    std::int64_t kktIndex = -1;  // row of the KKT constraint block (equalities, general rows)
    std::int64_t gFirst = 0;     // first row of G (inequalities)
    int gCount = 0;              // rows of G: one per finite side
    std::int64_t column = -1;    // singleton, implied: its variable
    double coefficient = 0.0;    // singleton, implied: its entry
};

class QpModel {
public:
    explicit QpModel(const QpData& scaled);
    ~QpModel();
    QpModel(const QpModel&) = delete;
    QpModel& operator=(const QpModel&) = delete;

    std::int64_t n() const { return n_; }
    std::int64_t mEq() const { return static_cast<std::int64_t>(beq_.size()); }
    std::int64_t mG() const { return static_cast<std::int64_t>(h_.size()); }
    std::int64_t mKkt() const { return mKkt_; }
    const std::vector<RowInfo>& rows() const { return rows_; }
    const std::vector<std::int64_t>& gRow() const { return gRow_; }     // original row of each G row
    const std::vector<double>& gSign() const { return gSign_; }        // +1 upper side, -1 lower side
    const std::vector<double>& q() const { return q_; }
    const std::vector<double>& beq() const { return beq_; }
    const std::vector<double>& h() const { return h_; }
    const QpData& scaled() const { return scaled_; }

    // y = P x.
    void multiplyP(const std::vector<double>& x, std::vector<double>& y);
    // out = Aeq' y + G' z.
    void transposeProducts(const std::vector<double>& y, const std::vector<double>& z,
                           std::vector<double>& out);
    // Aeq x - beq and G x - h, from the constraint object's stacked violation.
    void residuals(const std::vector<double>& x, std::vector<double>& eqResidual,
                   std::vector<double>& gResidual);
    // a_i'x for the rows of kind Forcing (0 elsewhere), one entry per row of A.
    void forcingActivities(const std::vector<double>& x, std::vector<double>& activity) const;
    // G x.
    void multiplyG(const std::vector<double>& x, std::vector<double>& out);

private:
    void classifyRows(const QpData& p);
    void buildConstraint(const QpData& p);
    const OPTMatrix<double>& column(OPTMatrix<double>& target, const std::vector<double>& v);

    QpData scaled_;
    std::int64_t n_;
    std::int64_t mKkt_ = 0;
    std::vector<RowInfo> rows_;
    std::vector<std::int64_t> gRow_;
    std::vector<double> gSign_;
    std::vector<double> q_, beq_, h_;

    // Declared before the objects that borrow them, so they outlive them.
    ArrayHolder pLower_, aeq_, beqArray_, g_, hArray_;
    std::unique_ptr<LinearConstraint> constraint_;
    std::unique_ptr<OPTMatrix<double>> p_;
    std::unique_ptr<OPTMatrix<double>> xCol_, yCol_, zCol_, nCol_;
};

}  // namespace dorvqp
