// The scaled QP in the form the interior-point method works on:
//     min 1/2 x'Px + q'x   s.t.   Aeq x = beq,   G x <= h
// (see row_kinds.h for how the rows of A become Aeq and G). A and P (its
// lower triangle) are held once, scaled, in host sparse arrays; G and Aeq are
// not stored: their products come from A's, row by row. The model owns its
// scaling and knows its original data: the way back from a point of the
// model to one of QpData goes through it.
#pragma once

#include <cstdint>
#include <vector>

#include "dorvutil/matrix.h"
#include "qp_data.h"
#include "row_kinds.h"
#include "scaling.h"
#include "sparse_view.h"

namespace dorvqp {

class QpModel {
public:
    // original must outlive the model.
    QpModel(const QpData& original, Scaling scaling);
    QpModel(QpData&&, Scaling) = delete;

    const QpData& original() const { return original_; }
    const Scaling& scaling() const { return scaling_; }

    std::int64_t n() const { return n_; }
    std::int64_t m() const { return A_.rows; }
    std::int64_t mEq() const { return static_cast<std::int64_t>(layout_.beq.size()); }
    std::int64_t mG() const { return static_cast<std::int64_t>(layout_.h.size()); }
    std::int64_t mKkt() const { return layout_.mKkt; }
    const std::vector<RowInfo>& rows() const { return layout_.rows; }
    const std::vector<std::int64_t>& gRow() const { return layout_.gRow; }  // row of A of each G row
    const std::vector<double>& gSign() const { return layout_.gSign; }     // +1 upper side, -1 lower side
    const std::vector<std::vector<std::pair<std::int64_t, int>>>& forcedBounds() const {
        return layout_.forcedBounds;
    }
    const std::vector<std::int64_t>& forcingOrder() const { return layout_.forcingOrder; }
    const std::vector<double>& q() const { return q_; }
    const std::vector<double>& l() const { return l_; }
    const std::vector<double>& u() const { return u_; }
    double r() const { return r_; }
    const std::vector<double>& beq() const { return layout_.beq; }
    const std::vector<double>& h() const { return layout_.h; }
    const SparseView& A() const { return A_; }
    const SparseView& P() const { return P_; }  // lower triangle

    // y = P x.
    void multiplyP(const std::vector<double>& x, std::vector<double>& y) const;
    // ax = A x (every row of A).
    void multiplyA(const std::vector<double>& x, std::vector<double>& ax) const;
    // out = A' w (w one entry per row of A).
    void multiplyATranspose(const std::vector<double>& w, std::vector<double>& out) const;
    // out = Aeq' y + G' z.
    void transposeProducts(const std::vector<double>& y, const std::vector<double>& z, std::vector<double>& out) const;
    // Aeq x - beq and G x - h from ax = A x.
    void residuals(const std::vector<double>& ax, std::vector<double>& eqResidual,
                   std::vector<double>& gResidual) const;
    // G x.
    void multiplyG(const std::vector<double>& x, std::vector<double>& gx) const;
    // The multiplier of each row of A: y of an equality, the signed sum of its
    // sides' z of an inequality, 0 for the rows the method drops.
    void rowMultipliers(const std::vector<double>& y, const std::vector<double>& z, std::vector<double>& w) const;

    // The original variables D xs of scaled ones.
    void originalVariables(const std::vector<double>& xs, std::vector<double>& x) const;
    // Row i's multiplier in the original units (E w / c, w summed in long
    // double from the row's equality or signed inequality multipliers), and
    // every row's.
    double originalMultiplier(const std::vector<double>& y, const std::vector<double>& z, std::size_t i) const;
    void originalMultipliers(const std::vector<double>& y, const std::vector<double>& z, std::vector<double>& w) const;

private:
    const QpData& original_;
    Scaling scaling_;
    std::int64_t n_;
    ArrayHolder aArray_, pArray_;
    SparseView A_, P_;
    std::vector<double> q_, l_, u_;
    double r_ = 0.0;
    RowLayout layout_;
    mutable std::vector<double> ax_, w_;  // product workspace
};

}  // namespace dorvqp
