#include "kkt_system.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "hxexception.h"
#include "hxlinalg.h"

namespace dorvqp {
namespace {

// A heavy bound's multiplier is taken from its variable's dual equation
// from this weight up (see residual()).
constexpr double heavyWeight = 1.0;

// What the factor object raises when its stop request says stop.
constexpr const char* stoppedId = "KORVEX:symIndefFactor:stopped";

// Solves per factorisation that the choice of system weighs (predictor,
// corrector, correctors and their refinement steps), and the factor object's
// LDL' with pivoting against a Cholesky of the same flops (2x2 pivots,
// delays, per-node overhead).
constexpr double kSolvesPerFactorisation = 8.0;
constexpr double kPivotingCost = 1.5;
constexpr std::int64_t kPositiveDefinite = 2;   // the factor object's ICNTL(7)
// Its ICNTL(6): the augmented system's forecast orders by minimum degree
// alone; nested dissection, which the analysis tries where that fills much
// (PDS-20: 1 s of its 2.4 s before the first iteration), never changed
// which system was chosen.
constexpr std::int64_t kMinimumDegreeOnly = 2;
constexpr double kNormalShare = 1e-4;
// A normal-equations solve refined to no better than this share of its
// right-hand side, and this many times short of its target, hands over to
// the augmented system.
constexpr double kNormalAccuracy = 1e-6;
constexpr double kNormalSlack = 100.0;
// ... and only when its solution is this many times larger than its
// right-hand side on the balanced rows.
constexpr double kNormalAmplification = 1e6;
// The Krylov refinement's directions per restart, and its restarts.
constexpr int kKrylovBasis = 10;
constexpr int kKrylovRestarts = 2;
// A Krylov correction that cuts the residual by this much is the solve's
// own accuracy, however large it is against the stationary solution
// (LISWET1's corrections near the end cut it 30x: refused at 1e-3, each
// step met half the primal residual, 52 iterations against 28).
constexpr double kKrylovGain = 1e-1;

}  // namespace

KktSystem::KktSystem(const QpModel& model, const Settings& settings, std::shared_ptr<KktFactorization> kept)
    : model_(model), settings_(settings), n_(model.n()), size_(model.n() + model.mKkt()),
      primalReg_(settings.minRegularisation), dualReg_(settings.minRegularisation),
      factorization_(assembleFactorization(std::move(kept))),
      solver_(factorization_->solver()), factorValues_(factorization_->values()) {
    colScale_.assign(size_, 1.0);
    usualThreshold_ = factorization_->usualThreshold();
    usualHostRefinement_ = factorization_->usualHostRefinement();
    chooseForm();
    if (normal_) {
        hDiag_.resize(n_);
        dcDiag_.resize(size_ - n_);
    }
    rhs_ = std::make_unique<OPTMatrix<double>>(static_cast<std::uint64_t>(size_), 1, false);
    solution_ = std::make_unique<OPTMatrix<double>>(static_cast<std::uint64_t>(size_), 1, false);
    const std::size_t m = static_cast<std::size_t>(model.m());
    reduced_.resize(size_);
    rowMax_.resize(size_);
    rt_.assign(m, 0.0);
    mode_.weight.assign(m, 0.0);
}

std::shared_ptr<KktFactorization> KktSystem::assembleFactorization(std::shared_ptr<KktFactorization> kept) {
    assemblePattern();
    if (kept && kept->hasPattern(jc_, ir_)) {
        kept->restoreControls();
        return kept;
    }
    return std::make_shared<KktFactorization>(jc_, ir_);
}

void KktSystem::assemblePattern() {
    const SparseView& P = model_.P();
    const SparseView& A = model_.A();
    const auto& rows = model_.rows();
    pDiag_.assign(n_, 0.0);
    jc_.assign(size_ + 1, 0);
    diagPos_.assign(size_, 0);
    for (std::int64_t j = 0; j < n_; ++j) {
        jc_[j] = static_cast<std::int64_t>(ir_.size());
        diagPos_[j] = jc_[j];
        ir_.push_back(j);
        pr_.push_back(0.0);
        for (std::int64_t k = P.colStart[j]; k < P.colStart[j + 1]; ++k) {
            if (P.rowIndex[k] == j) {
                pDiag_[j] = P.values[k];
            } else {
                ir_.push_back(P.rowIndex[k]);
                pr_.push_back(P.values[k]);
            }
        }
        for (std::int64_t k = A.colStart[j]; k < A.colStart[j + 1]; ++k) {
            const RowInfo& info = rows[A.rowIndex[k]];
            if (info.kktIndex < 0) continue;
            ir_.push_back(n_ + info.kktIndex);
            pr_.push_back(A.values[k]);
        }
    }
    for (std::int64_t r = n_; r < size_; ++r) {
        jc_[r] = static_cast<std::int64_t>(ir_.size());
        diagPos_[r] = jc_[r];
        ir_.push_back(r);
        pr_.push_back(0.0);
    }
    jc_[size_] = static_cast<std::int64_t>(ir_.size());
    isP_.assign(pr_.size(), 0);
    for (std::int64_t j = 0; j < n_; ++j)
        for (std::int64_t k = jc_[j]; k < jc_[j + 1]; ++k) isP_[k] = ir_[k] < n_ && ir_[k] != j;
    trueDiag_.assign(size_, 0.0);
    kktRow_.assign(size_ - n_, -1);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kktIndex >= 0) kktRow_[rows[i].kktIndex] = static_cast<std::int64_t>(i);
}

void KktSystem::chooseForm() {
    if (settings_.kktForm == KktForm::augmented || size_ == n_) return;
    if (std::any_of(isP_.begin(), isP_.end(), [](char p) { return p != 0; })) return;
    // Columns whose H is only the regularisation: no bound, no P.
    std::vector<char> free(n_, 1);
    for (std::int64_t j = 0; j < n_; ++j) free[j] = pDiag_[j] == 0.0;
    for (const RowInfo& info : model_.rows())
        if (info.kind == RowKind::Singleton) free[info.column] = 0;
    std::vector<char> equality(size_ - n_, 0);
    for (const RowInfo& info : model_.rows())
        if (info.kind == RowKind::Equality) equality[info.kktIndex] = 1;
    auto normal = std::make_unique<NormalEquations>(n_, size_ - n_, jc_, ir_, pr_, free);
    if (!normal->fits()) return;
    choice_.normalRows = normal->rows();
    choice_.apartColumns = normal->apartColumns();
    choice_.normalCost = normal->forecastCost(kSolvesPerFactorisation);
    if (settings_.kktForm == KktForm::automatic) {
        choice_.compared = true;
        // The augmented system's analysis (an ordering of all its rows) is
        // needed only when its floor does not already lose.
        choice_.augmentedCost = augmentedFloor();
        choice_.augmentedAnalysed = !(choice_.normalCost < choice_.augmentedCost);
        if (choice_.augmentedAnalysed) choice_.augmentedCost = augmentedForecast();
        if (!(choice_.normalCost < choice_.augmentedCost)) return;
    }
    choice_.normalEquations = true;
    normal->findDependentRows(equality);
    normal_ = std::move(normal);
}

double KktSystem::augmentedFloor() const {
    // Its factor holds at least the matrix's triangle, each entry of which
    // costs the elimination at least one operation.
    const auto entries = static_cast<double>(pr_.size());
    return kPivotingCost * (entries + kSolvesPerFactorisation * 4.0 * entries);
}

double KktSystem::augmentedForecast() const {
    EqnSolverSparseLDL probe;
    MA57_RealLDLFactor& f = *probe.getFactor();
    f.ICNTL(7) = kPositiveDefinite;
    f.ICNTL(6) = kMinimumDegreeOnly;
    probe.init(size_, size_, const_cast<double*>(pr_.data()), const_cast<std::int64_t*>(ir_.data()),
               const_cast<std::int64_t*>(jc_.data()), static_cast<std::int64_t>(pr_.size()));
    probe.symfactor();
    return kPivotingCost * (f.RINFO(2) + kSolvesPerFactorisation * 4.0 * static_cast<double>(f.INFO(9)));
}

bool KktSystem::factorNormalEquations(double dualReg) {
    // A column's own diagonal where it has one: the basic variables' z/s
    // falls to 1e-12 and below, where the primal regularisation would give N
    // a hundredth of their weight, and refinement converge at that rate.
    // Only a column with nothing on its diagonal (a free one) takes it.
    for (std::int64_t j = 0; j < n_; ++j) hDiag_[j] = trueDiag_[j] > 0.0 ? trueDiag_[j] : pr_[diagPos_[j]];
    // An inequality row keeps its own s/z: doubled by the regularisation
    // where that is small (as the augmented system has it), the rows active
    // near the end would carry twice their weight, and refinement converge
    // at that rate (OSA-07 stalled at a dual residual of 1e-8). An equality
    // row, whose diagonal is 0, takes the dual regularisation: on
    // degenerate LPs it keeps the components of N's near-null directions as
    // small as the augmented factorisation keeps them. The balanced N is
    // shifted on top by 1e-4 of the dual regularisation, raised with it
    // while factorisations fail, where rounding would leave a pivot at zero.
    for (std::int64_t r = 0; r < size_ - n_; ++r)
        dcDiag_[r] = trueDiag_[n_ + r] < 0.0 ? -trueDiag_[n_ + r] : dualReg - trueDiag_[n_ + r];
    ++stats_.factorizations;
    try {
        return normal_->factor(hDiag_.data(), dcDiag_.data(), kNormalShare * dualReg);
    } catch (const IUserException& e) {
        if (e.identifier() != stoppedId) throw;
        stopped_ = true;
        return false;
    }
}

bool KktSystem::returnToAugmentedSystem() {
    std::unique_ptr<NormalEquations> normal = std::move(normal_);
    const KktMode mode = mode_;
    // The factor object chooses its ordering at its first factorisation, by
    // trial factorisations of the values it is given: a late iterate's make
    // the trials delay most pivots (OSA-14's ran out of 20 GB). The start's
    // weights choose it instead, as they would have at the start.
    KktMode start;
    start.weight.assign(mode.weight.size(), 1.0);
    const auto regularisation = this->regularisation();
    const bool chosen = factor(start);
    restoreRegularisation(regularisation);
    if (chosen && factor(mode)) {
        ++stats_.augmentedFallbacks;
        return true;
    }
    // Stopped, or no regularisation helped: the normal equations' factors,
    // which the attempt left as they were, serve on.
    normal_ = std::move(normal);
    return false;
}

void KktSystem::resetRegularisation() {
    primalReg_ = dualReg_ = settings_.minRegularisation;
}

bool KktSystem::factor(const KktMode& mode) {
    stopped_ = false;
    krylovRefused_ = false;
    mode_.weight = mode.weight;
    mode_.equalityDiagonal = mode.equalityDiagonal;
    mode_.withoutP = mode.withoutP;
    const auto& rows = model_.rows();
    for (std::int64_t j = 0; j < n_; ++j) trueDiag_[j] = mode.withoutP ? 0.0 : pDiag_[j];
    heavyBound_.assign(n_, -1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        const double weight = mode.weight[i];
        if (info.kind == RowKind::Singleton) {
            trueDiag_[info.column] += weight * info.coefficient * info.coefficient;
            std::int64_t& heavy = heavyBound_[info.column];
            if (weight >= heavyWeight && (heavy < 0 || weight > mode.weight[heavy])) heavy = static_cast<std::int64_t>(i);
        } else if (info.kind == RowKind::General) {
            // A row whose multiplier is zero (weight 0) is decoupled.
            const double c = std::isinf(weight) ? 0.0 : weight > 0.0 ? 1.0 / weight : decouplingWeight();
            trueDiag_[n_ + info.kktIndex] = -c;
        } else if (info.kind == RowKind::Equality) {
            trueDiag_[n_ + info.kktIndex] = -mode.equalityDiagonal;
        }
    }
    // Start each factorisation a little below the last regularisation that
    // worked, so one hard iteration does not penalise the rest.
    const double minReg = settings_.minRegularisation, maxReg = settings_.maxRegularisation;
    primalReg_ = std::max(minReg, primalReg_ * 1e-2);
    dualReg_ = std::max(minReg, dualReg_ * 1e-2);
    while (true) {
        if (factorWith(primalReg_, dualReg_)) return true;
        if (stopped_ || (primalReg_ >= maxReg && dualReg_ >= maxReg)) return false;
        primalReg_ = std::min(maxReg, primalReg_ * 100);
        dualReg_ = std::min(maxReg, dualReg_ * 100);
        ++stats_.regularisationIncreases;
    }
}

bool KktSystem::factorWith(double primalReg, double dualReg) {
    // A cost scaled down by c (a choice of units) scales the variables'
    // block by c and the rows' by 1/c, and asks the scaled dual residual for
    // c times the accuracy. The primal regularisation perturbs each dual
    // equation by primalReg dx, so it is held in the cost's units. (Fixed in
    // scaled units, a column with next to nothing on its diagonal moved only
    // r / primalReg per iteration and left that perturbation as its dual
    // residual: PILOT.WE's grew 1e-4 -> 1.8e-2, 140 iterations instead of 37.)
    const double cost = std::min(1.0, model_.scaling().c);
    for (std::int64_t j = 0; j < size_; ++j) {
        // An inequality row carries its own -s/z: its regularisation stays
        // below that, or near the end (s/z down to 1e-17) it would swamp the
        // row and refinement could no longer recover the row's residual.
        const double rowReg = trueDiag_[j] < 0.0 ? std::min(dualReg, -trueDiag_[j]) : dualReg;
        pr_[diagPos_[j]] = trueDiag_[j] + (j < n_ ? primalReg * cost : -rowReg);
    }
    // The diagonal spans many orders of magnitude near the end (z/s and s/z
    // tend to 0 and infinity): factor S K S with S balancing every row to a
    // largest entry of about 1, so that pivoting and null-pivot tests see a
    // well-scaled matrix whatever the iteration. The augmented matrix is
    // balanced as it is with the cost at its size, so that its pivots do not
    // depend on c either (balanced in scaled units, MODSZK1's near-free
    // columns at c = 2^-12 came out as null pivots and never moved: its first
    // run jammed for 37 iterations). The normal equations, factored apart,
    // keep S as their refinement's measure (in the cost's units SCRS8's
    // primal residual drifted to 2e-6: 22 -> 73 iterations).
    const double units = normal_ ? 1.0 : cost;
    std::fill(rowMax_.begin(), rowMax_.end(), 0.0);
    for (std::int64_t j = 0; j < size_; ++j)
        for (std::int64_t k = jc_[j]; k < jc_[j + 1]; ++k) {
            double v = std::fabs(entry(k));
            if (j < n_ && ir_[k] < n_) v /= units;
            else if (j >= n_) v *= units;  // a row's diagonal
            rowMax_[j] = std::max(rowMax_[j], v);
            rowMax_[ir_[k]] = std::max(rowMax_[ir_[k]], v);
        }
    for (std::int64_t j = 0; j < size_; ++j) {
        const double unit = j < n_ ? 1.0 / std::sqrt(units) : std::sqrt(units);
        colScale_[j] = unit * (rowMax_[j] > 0.0 ? 1.0 / std::sqrt(rowMax_[j]) : 1.0);
    }
    // The balancing also measures the refinement's residuals, in either form.
    if (normal_) return factorNormalEquations(dualReg);
    for (std::int64_t j = 0; j < size_; ++j)
        for (std::int64_t k = jc_[j]; k < jc_[j + 1]; ++k) factorValues_[k] = colScale_[ir_[k]] * entry(k) * colScale_[j];
    const double low = settings_.lowPivotThreshold;
    if (pivoting_ == Pivoting::Low) {
        if (factorAt(low)) {
            ++lowServed_;
            return true;
        }
        if (stopped_) return false;
        // A wrong inertia at the low threshold is this matrix's, often a side
        // computation's (the polish's): the usual threshold factors it, and
        // the low one stays while it has served more factorisations than it
        // failed. (Given up at the first failure, PILOT.WE's end game
        // factored at 10..100 ms, against 2 ms at the low threshold.)
        if (++lowFailed_ > lowServed_) pivoting_ = Pivoting::UsualForGood;
        return factorAt(usualThreshold_);
    }
    const bool mayLower = pivoting_ == Pivoting::Usual && mayLowerThreshold_ && low > 0.0;
    // The first factorisation (the one that chooses the ordering) sets the
    // usual threshold's cost; the next one is tried at the low threshold to
    // compare, and kept where the usual threshold costs much more.
    if (mayLower && usualFlops_ >= 0.0 && lowFlops_ < 0.0) {
        if (factorAt(low)) {
            lowFlops_ = factorFlops();
            if (lowThresholdPays()) {
                pivoting_ = Pivoting::Low;
                ++lowServed_;
                return true;
            }
        } else {
            if (stopped_) return false;
            pivoting_ = Pivoting::UsualForGood;
        }
    }
    if (!factorAt(usualThreshold_)) return false;
    usualFlops_ = factorFlops();
    // Delayed pivots grow as the iterations go on: the next factorisations
    // compare again with the low threshold's flops, which hardly change.
    if (mayLower && lowThresholdPays()) pivoting_ = Pivoting::Low;
    return true;
}

bool KktSystem::factorAt(double pivotThreshold) {
    solver_.getFactor()->CNTL(1) = pivotThreshold;
    ++stats_.factorizations;
    factoredLow_ = pivotThreshold != usualThreshold_;
    if (factoredLow_) ++stats_.lowPivotFactorizations;
    try {
        solver_.factor();
    } catch (const IUserException& e) {
        // The solve's deadline or its user stopped the factor object.
        if (e.identifier() != stoppedId) throw;
        stopped_ = true;
        return false;
    }
    if (!solver_.factorSuccessful()) return false;
    // The matrix is quasi-definite after regularisation: n positive and mKkt
    // negative pivots. Null pivots are dependent rows (equalities that repeat
    // one another, as LP collections have) which the small regularisation
    // leaves null at the solver's threshold: the solver fixes them and
    // refinement handles the consistent remainder, so when accepted they may
    // stand as long as neither sign has more pivots than its block allows.
    // More means the regularisation did not make the matrix quasi-definite.
    std::int64_t rank = 0, negative = 0;
    solver_.rank(rank);
    solver_.numNegEigenValues(negative);
    if (acceptNullPivots_) return negative <= size_ - n_ && rank - negative <= n_;
    return rank == size_ && negative == size_ - n_;
}

bool KktSystem::lowThresholdPays() const {
    return lowFlops_ >= 0.0 && usualFlops_ >= settings_.delayedPivotCost * lowFlops_;
}

std::int64_t KktSystem::factorEntries() const {
    if (normal_) return normal_->factorEntries();
    std::int64_t entries = 0;
    solver_.getNnzL(entries);
    return entries;
}

double KktSystem::factorFlops() const {
    if (normal_) return normal_->flops();
    double flops = 0.0;
    solver_.getFlops(flops);
    return flops;
}

void KktSystem::allowLowPivotThreshold(bool allow) {
    mayLowerThreshold_ = allow;
    if (!allow && pivoting_ == Pivoting::Low) pivoting_ = Pivoting::Usual;
}

bool KktSystem::returnToUsualThreshold() {
    pivoting_ = Pivoting::UsualForGood;
    if (factorAt(usualThreshold_)) return true;
    // Stopped, the factor object holds no factors, and solve() says so.
    if (!stopped_) factorAt(settings_.lowPivotThreshold);
    return false;
}

void KktSystem::solveOnce(std::vector<double>& v, Solving what) {
    if (normal_) {
        normal_->solve(v);
        return;
    }
    // K v = b  <=>  (S K S)(S^-1 v) = S b.
    double* rhs = rhs_->getRealValues();
    for (std::int64_t i = 0; i < size_; ++i) rhs[i] = colScale_[i] * v[i];
    solver_.getFactor()->ICNTL(9) = what == Solving::Correction && !hostRefinesCorrections_ ? 0 : usualHostRefinement_;
    solver_.solve(*solution_, *rhs_, 1);
    const double* solution = solution_->getRealValues();
    for (std::int64_t i = 0; i < size_; ++i) v[i] = colScale_[i] * solution[i];
}

double KktSystem::boundMultiplier(std::size_t i, const std::vector<double>& x, const std::vector<double>& t) const {
    const RowInfo& info = model_.rows()[i];
    return mode_.weight[i] * (info.coefficient * x[info.column] - t[i]);
}

void KktSystem::solveReduced(const std::vector<double>& bx, const std::vector<double>& t, std::vector<double>& x,
                             std::vector<double>& w, Solving what) {
    // A one-entry row's w_i = weight (a x_j - t_i) eliminated leaves
    // weight a t_i on its variable's row.
    const auto& rows = model_.rows();
    std::copy(bx.begin(), bx.end(), reduced_.begin());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        if (info.kind == RowKind::Singleton) reduced_[info.column] += mode_.weight[i] * info.coefficient * t[i];
        else if (info.kktIndex >= 0) reduced_[n_ + info.kktIndex] = t[i];
    }
    solveOnce(reduced_, what);
    x.assign(reduced_.begin(), reduced_.begin() + n_);
    w.assign(rows.size(), 0.0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        if (info.kind == RowKind::Singleton) w[i] = boundMultiplier(i, x, t);
        else if (info.kktIndex >= 0) w[i] = reduced_[n_ + info.kktIndex];
    }
}

double KktSystem::residual(const std::vector<double>& bx, const std::vector<double>& t, const std::vector<double>& x,
                           std::vector<double>& w) {
    const auto& rows = model_.rows();
    rx_.assign(bx.begin(), bx.end());
    if (!mode_.withoutP) {
        model_.multiplyP(x, px_);
        for (std::int64_t j = 0; j < n_; ++j) rx_[j] -= px_[j];
    }
    model_.multiplyATranspose(w, atw_);
    for (std::int64_t j = 0; j < n_; ++j) rx_[j] -= atw_[j];
    // The multiplier of a heavy bound, weight (a x_j - t_i), carries the
    // error of x_j times the weight. Taken instead from its variable's dual
    // equation, the error moves to the bound's own row, where it is divided
    // by the weight.
    for (std::int64_t j = 0; j < n_; ++j) {
        const std::int64_t i = heavyBound_[j];
        if (i < 0) continue;
        w[i] += rx_[j] / rows[i].coefficient;
        rx_[j] = 0.0;
    }
    model_.multiplyA(x, ax_);
    double norm = 0.0;
    for (std::int64_t j = 0; j < n_; ++j) norm = std::max(norm, std::fabs(colScale_[j] * rx_[j]));
    for (std::int64_t r = 0; r < size_ - n_; ++r) {
        const std::int64_t i = kktRow_[r];
        rt_[i] = t[i] - ax_[i] - trueDiag_[n_ + r] * w[i];
        norm = std::max(norm, std::fabs(colScale_[n_ + r] * rt_[i]));
    }
    // A bound's row enters its variable's row multiplied by its weight.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        const double weight = mode_.weight[i];
        if (info.kind != RowKind::Singleton || !(weight > 0.0)) continue;
        rt_[i] = t[i] - ax_[i] + w[i] / weight;
        norm = std::max(norm, std::fabs(colScale_[info.column] * weight * info.coefficient * rt_[i]));
    }
    return norm;
}

double KktSystem::krylovRefinement(const std::vector<double>& bx, const std::vector<double>& t,
                                   std::vector<double>& x, std::vector<double>& w, double enough, double norm) {
    // On the balanced reduced system S K S u = S b, v = S u: K without the
    // regularisation, the one-entry rows' multipliers eliminated.
    const auto& rows = model_.rows();
    if (!gmres_) {
        gmres_ = std::make_unique<FlexibleGmres>(size_, kKrylovBasis);
        krylovRhs_.resize(size_);
        krylovSolution_.resize(size_);
        krylovWork_.resize(size_);
    }
    std::copy(bx.begin(), bx.end(), krylovRhs_.begin());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowInfo& info = rows[i];
        if (info.kind == RowKind::Singleton) krylovRhs_[info.column] += mode_.weight[i] * info.coefficient * t[i];
        else if (info.kktIndex >= 0) krylovRhs_[n_ + info.kktIndex] = t[i];
    }
    for (std::int64_t i = 0; i < size_; ++i) krylovRhs_[i] *= colScale_[i];
    for (std::int64_t j = 0; j < n_; ++j) krylovSolution_[j] = x[j] / colScale_[j];
    for (std::int64_t r = 0; r < size_ - n_; ++r) krylovSolution_[n_ + r] = w[kktRow_[r]] / colScale_[n_ + r];
    const FlexibleGmres::Operator system = [this](const std::vector<double>& u, std::vector<double>& out) {
        for (std::int64_t i = 0; i < size_; ++i) krylovWork_[i] = colScale_[i] * u[i];
        for (std::int64_t i = 0; i < size_; ++i) out[i] = trueDiag_[i] * krylovWork_[i];
        for (std::int64_t j = 0; j < n_; ++j)
            for (std::int64_t k = jc_[j]; k < jc_[j + 1]; ++k)
                if (ir_[k] >= n_) {
                    out[j] += pr_[k] * krylovWork_[ir_[k]];
                    out[ir_[k]] += pr_[k] * krylovWork_[j];
                }
        for (std::int64_t i = 0; i < size_; ++i) out[i] *= colScale_[i];
    };
    const FlexibleGmres::Operator preconditioner = [this](const std::vector<double>& r, std::vector<double>& out) {
        for (std::int64_t i = 0; i < size_; ++i) out[i] = r[i] / colScale_[i];
        solveOnce(out, Solving::Correction);
        for (std::int64_t i = 0; i < size_; ++i) out[i] /= colScale_[i];
    };
    lastX_ = x;
    lastW_ = w;
    gmres_->solve(system, preconditioner, krylovRhs_, krylovSolution_, enough, kKrylovRestarts);
    ++stats_.krylovRefinements;
    for (std::int64_t j = 0; j < n_; ++j) x[j] = colScale_[j] * krylovSolution_[j];
    w.assign(rows.size(), 0.0);
    for (std::int64_t r = 0; r < size_ - n_; ++r) w[kktRow_[r]] = colScale_[n_ + r] * krylovSolution_[n_ + r];
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == RowKind::Singleton) w[i] = boundMultiplier(i, x, t);
    // As in the stationary refinement, a correction that is not small
    // against the solution may follow near-null directions of K: taken only
    // when it makes the solve accurate without the amplification such
    // directions bring. (Near the end of a degenerate LP the stationary
    // solution itself can be far off: FORPLAN's correctors were left at
    // 1e-7 of their 1e-4 right-hand side, GMRES reached 1e-14 with a
    // correction three times the solution's size, and the primal residual
    // grew from 4e-9 to 4e-6 in one step.)
    for (std::int64_t j = 0; j < n_; ++j) dx_[j] = x[j] - lastX_[j];
    dw_.assign(w.size(), 0.0);
    for (std::size_t i = 0; i < w.size(); ++i) dw_[i] = w[i] - lastW_[i];
    const bool small = balancedSize(dx_, dw_) <= 0.5 * balancedSize(lastX_, lastW_);
    const double next = residual(bx, t, x, w);
    const bool accurate =
        next <= kKrylovGain * norm && balancedSize(x, w) <= kNormalAmplification * (1.0 + rightHandSide(bx, t));
    if ((small || accurate) && next < norm) return next;
    x.swap(lastX_);
    w.swap(lastW_);
    residual(bx, t, x, w);
    return norm;
}

bool KktSystem::krylovRefines() const {
    // The augmented system's regularisation errs by primalReg dx on columns
    // with next to nothing on their diagonal, a low-rank error that the
    // stationary refinement removes only by primalReg / (primalReg + H) a
    // step. On QPs the Krylov steps cost more iterations than they saved
    // (CVXQP3_L 15 -> 18), so there only the normal equations take them.
    // A refusal on the augmented system's factors is theirs: the solves that
    // follow on them skip it (PANG: 47 of 67 refused, 20 solves each).
    return normal_ != nullptr || (model_.P().nonzeros() == 0 && !krylovRefused_);
}

bool KktSystem::normalSolveFails(const std::vector<double>& bx, const std::vector<double>& t,
                                 const std::vector<double>& x, const std::vector<double>& w, double norm) const {
    // Both signs of the trouble: short of the accuracy asked, and a solution
    // far larger than the right-hand side could make it (components along
    // directions that N sees as nearly null). A solve that is only at the
    // rounding floor of its residual has neither, and the augmented system
    // would do no better.
    const double rhs = rightHandSide(bx, t);
    return norm > kNormalAccuracy * rhs && balancedSize(x, w) > kNormalAmplification * (1.0 + rhs);
}

double KktSystem::rightHandSide(const std::vector<double>& bx, const std::vector<double>& t) const {
    double size = 0.0;
    for (std::int64_t j = 0; j < n_; ++j) size = std::max(size, std::fabs(colScale_[j] * bx[j]));
    for (std::int64_t r = 0; r < size_ - n_; ++r) size = std::max(size, std::fabs(colScale_[n_ + r] * t[kktRow_[r]]));
    const auto& rows = model_.rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == RowKind::Singleton)
            size = std::max(size, std::fabs(colScale_[rows[i].column] * mode_.weight[i] * rows[i].coefficient * t[i]));
    return size;
}

double KktSystem::balancedSize(const std::vector<double>& x, const std::vector<double>& w) const {
    double size = 0.0;
    for (std::int64_t j = 0; j < n_; ++j) size = std::max(size, std::fabs(x[j] / colScale_[j]));
    for (std::int64_t r = 0; r < size_ - n_; ++r) size = std::max(size, std::fabs(w[kktRow_[r]] / colScale_[n_ + r]));
    return size;
}

double KktSystem::solve(const std::vector<double>& bx, const std::vector<double>& t, std::vector<double>& x,
                        std::vector<double>& w, bool fromStart, const RefinementTarget& target) {
    // The one refinement loop, against the unregularised row form and
    // measured on the balanced rows (every row on its own scale, so huge
    // decoupling or penalty rows do not hide the error of the others). A
    // correction that is not small against the solution follows a
    // (near-)null direction of K that only the regularisation fixes: it is
    // not taken, except as the first step from a given start, which is the
    // solve itself.
    const auto& rows = model_.rows();
    if (stopped_) {
        // A stop request ended the factorisation that a returnToUsualThreshold
        // asked for: no factors, no solution; the run is about to end.
        if (!fromStart) x.assign(n_, 0.0), w.assign(rows.size(), 0.0);
        return std::numeric_limits<double>::infinity();
    }
    // A factorisation that refinement may find wanting: the low pivot
    // threshold's, the normal equations'.
    const bool atLowThreshold = !normal_ && factoredLow_;
    const bool viaNormal = normal_ != nullptr;
    if ((atLowThreshold || viaNormal) && fromStart) startX_ = x, startW_ = w;
    if (fromStart) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const RowInfo& info = rows[i];
            if (info.kind == RowKind::Singleton) w[i] = boundMultiplier(i, x, t);
            else if (info.kktIndex < 0) w[i] = 0.0;
        }
    } else {
        solveReduced(bx, t, x, w, Solving::Solution);
    }
    double scaledB = 0.0;
    for (std::int64_t j = 0; j < n_; ++j) scaledB = std::max(scaledB, std::fabs(colScale_[j] * bx[j]));
    for (std::int64_t r = 0; r < size_ - n_; ++r) scaledB = std::max(scaledB, std::fabs(colScale_[n_ + r] * t[kktRow_[r]]));
    const double enough = std::max(target.relative * (1.0 + scaledB), target.absolute);
    double norm = residual(bx, t, x, w);
    for (int step = 0; step < settings_.maxRefinementSteps && norm > enough; ++step) {
        // The correction solves the row form for the residual (rx, rt).
        solveReduced(rx_, rt_, dx_, dw_, fromStart && step == 0 ? Solving::Solution : Solving::Correction);
        if (!(fromStart && step == 0) && balancedSize(dx_, dw_) > 0.5 * balancedSize(x, w)) break;
        lastX_ = x;
        lastW_ = w;
        for (std::int64_t j = 0; j < n_; ++j) x[j] += dx_[j];
        for (std::size_t i = 0; i < w.size(); ++i) w[i] += dw_[i];
        const double next = residual(bx, t, x, w);
        ++stats_.refinementSteps;
        if (next > norm) {
            x.swap(lastX_);
            w.swap(lastW_);
        }
        const bool slow = next > 0.5 * norm;
        norm = std::min(norm, next);
        if (slow) break;
    }
    if (atLowThreshold && norm > settings_.lowPivotAccuracy * (1.0 + scaledB) && returnToUsualThreshold()) {
        if (fromStart) x.swap(startX_), w.swap(startW_);
        return solve(bx, t, x, w, fromStart, target);
    }
    // Where the stationary refinement stalls, the regularised factors still
    // make a good preconditioner for a Krylov method on the system.
    // From a given start only when asked: the polish's guess may be
    // inconsistent, and the Krylov method then moves its active set.
    if (krylovRefines() && (!fromStart || target.krylovFromStart) && norm > enough) {
        const double before = norm;
        norm = krylovRefinement(bx, t, x, w, enough, norm);
        krylovRefused_ = !(norm < before);
    }
    // Degenerate LPs near their end make N too ill-conditioned for its
    // solves to be refined to the accuracy asked (their weights span 1e24):
    // the augmented system, whose pivots are chosen, takes over for good.
    // (A solve from a given start is the polish's, whose active set may be
    // inconsistent: its residual says that, not the factors' accuracy.)
    if (viaNormal && !fromStart && norm > kNormalSlack * enough && normalSolveFails(bx, t, x, w, norm) &&
        returnToAugmentedSystem()) {
        if (fromStart) x.swap(startX_), w.swap(startW_);
        return solve(bx, t, x, w, fromStart, target);
    }
    return norm;
}

}  // namespace dorvqp
