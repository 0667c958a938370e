// How each row of A enters the method. Rows with l = u are equalities; every
// finite side of the other rows is an inequality row of G (u as the row
// itself, l as its negation), so that the method sees
//     Aeq x = beq,   G x <= h.
// One-entry rows (variable bounds) are folded into the KKT diagonal; rows
// that only their variables' bounds can meet (forcing rows) and bounds that
// an equality already fixes leave the iteration, not the residuals.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "sparse_view.h"

namespace dorvqp {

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

struct RowLayout {
    std::vector<RowInfo> rows;         // one per row of A
    std::int64_t mKkt = 0;             // rows of the KKT constraint block
    std::vector<std::int64_t> gRow;    // per row of G: its row of A
    std::vector<double> gSign;         // per row of G: +1 upper side, -1 lower side
    std::vector<double> beq, h;        // right-hand sides of Aeq and G
    // Per forcing row: the one-entry rows it turned into equalities, each
    // with the side it holds (+1 upper, -1 lower, 0 for a row that was an
    // equality already or that a forcing row found before fixed); empty for
    // other rows.
    std::vector<std::vector<std::pair<std::int64_t, int>>> forcedBounds;
    // The forcing rows in the order their multipliers are settled: a row
    // that forces only once others have fixed some of its variables first.
    std::vector<std::int64_t> forcingOrder;
};

RowLayout classifyRows(const SparseView& A, const std::vector<double>& l, const std::vector<double>& u);

}  // namespace dorvqp
