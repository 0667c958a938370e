// Free variables that a model states as two bounded columns, x = x1 - x2:
// opposite columns and costs, each column bounded on the same side only.
// Moving both along their common ray changes neither A x nor the objective,
// only the two bound slacks, and nothing in the iterations holds a pair back
// from drifting out along it: its multipliers tend to zero together, so
// centring them pushes both slacks up (25fv47's import/export pairs reached
// 1e8, where the rows' rounding is above the tolerance).
#pragma once

#include <cstdint>
#include <vector>

#include "iterate.h"
#include "qp_model.h"

namespace dorvqp {

class SplitColumns {
public:
    // Finds the pairs of an LP (none when P has entries: the ray would move
    // the objective); tolerance: the primal residual's.
    SplitColumns(const QpModel& model, double tolerance);

    std::size_t pairs() const { return pairs_.size(); }
    // The pairs' levels at a run's first iterate.
    void start(const Iterate& it);
    // After a step: moves each pair back along its ray, the residuals
    // staying as they are, to at most the larger of its start level and the
    // level where its rows' rounding would begin to count against the
    // tolerance. (The drift out is centring alone, and never stops: the
    // pair's multipliers fall to zero together and the Newton step answers
    // with slacks of about sigma mu / z.)
    void recentre(Iterate& it) const;

private:
    struct Member {
        std::int64_t column = 0;
        std::int64_t gRow = 0;  // the row of G of its bound
        double dx = 0.0;        // change of x per unit along the ray
        double ds = 0.0;        // change of the bound's slack, negative
    };
    static double level(const std::pair<Member, Member>& pair, const Iterate& it);

    std::vector<std::pair<Member, Member>> pairs_;
    std::vector<double> startLevel_, capLevel_;  // per pair, in the original units of x
};

}  // namespace dorvqp
