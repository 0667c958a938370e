// _dorvqp.LDL: EqnSolverSparseLDL on a matrix of its own, kept in the
// compressed-column arrays the solver borrows. One thread at a time works on
// an LDL (its own lock); different LDLs work at the same time.
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

#include "arrays.h"
#include "bindings.h"
#include "dorvutil/eqnsolvers.h"
#include "errors.h"
#include "library_call.h"

namespace dorvpy {
namespace {

// Destroys the solver (and its factor object, whose MUMPS jobs may wait for
// another thread's) without the GIL.
struct SolverRelease {
    void operator()(EqnSolverSparseLDL* solver) const {
        py::gil_scoped_release release;
        delete solver;
    }
};

class Ldl {
public:
    explicit Ldl(const py::tuple& csc) {
        dorvqp::SparseMatrix k = toSparse(csc);
        n_ = k.rows;
        colStart_ = std::move(k.colStart);
        rowIndex_ = std::move(k.rowIndex);
        values_ = std::move(k.values);
        checkFinite();
        withoutGil([&] {
            const std::lock_guard<std::mutex> lock(mutex_);
            solver_.reset(new EqnSolverSparseLDL);
            solver_->init(k.rows, k.cols, values_.data(), rowIndex_.data(), colStart_.data(),
                          static_cast<std::int64_t>(values_.size()));
            solver_->symfactor();
            factor();
        });
    }

    // New values in the order of the pattern's entries.
    void refactor(const Doubles& values) {
        if (static_cast<std::size_t>(values.size()) != values_.size())
            throw BindingError("values has " + std::to_string(values.size()) + " entries, the pattern " +
                               std::to_string(values_.size()));
        withoutGil([&] {
            const std::lock_guard<std::mutex> lock(mutex_);
            // The solver reads the same array again: write into it.
            std::copy(values.data(), values.data() + values.size(), values_.begin());
            checkFinite();
            factor();
        });
    }

    // b: n x k in column order; the solution of the same shape.
    py::array_t<double> solve(const py::array_t<double, py::array::f_style | py::array::forcecast>& b) {
        if (b.ndim() != 2) throw BindingError("b must have two dimensions here");
        const py::ssize_t rows = b.shape(0), cols = b.shape(1);
        py::array_t<double, py::array::f_style> x({rows, cols});
        const double* in = b.data();
        double* out = x.mutable_data();
        withoutGil([&] {
            const std::lock_guard<std::mutex> lock(mutex_);
            const auto r = static_cast<std::uint64_t>(rows), c = static_cast<std::uint64_t>(cols);
            OPTMatrix<double> rhs(r, c, false), solution(r, c, false);
            std::copy(in, in + rows * cols, rhs.getRealValues());
            solver_->solve(solution, rhs, cols);
            std::copy(solution.getRealValues(), solution.getRealValues() + rows * cols, out);
        });
        return x;
    }

    std::int64_t rank() {
        const std::int64_t r = withoutGil([&] {
            const std::lock_guard<std::mutex> lock(mutex_);
            requireFactors();
            return rank_;
        });
        return r;
    }
    py::tuple inertia() {
        std::int64_t negative = 0;
        const std::int64_t r = withoutGil([&] {
            const std::lock_guard<std::mutex> lock(mutex_);
            requireFactors();
            negative = negative_;
            return rank_;
        });
        return py::make_tuple(r - negative, negative, n_ - r);
    }

private:
    // NaN or infinite values would only make the factorisation fail.
    void checkFinite() const {
        for (std::size_t p = 0; p < values_.size(); ++p) {
            if (std::isfinite(values_[p])) continue;
            const auto column = std::upper_bound(colStart_.begin(), colStart_.end(), static_cast<std::int64_t>(p)) -
                                colStart_.begin() - 1;
            const std::string row = p < rowIndex_.size() ? std::to_string(rowIndex_[p]) : "?";
            throw BindingError("K holds a non-finite value at row " + row + ", column " + std::to_string(column) +
                               " (counted from 0)");
        }
    }

    void requireFactors() const {
        if (!factored_) throw BindingError("K has no factors: its last factorisation failed");
    }

    // With the LDL's lock.
    void factor() {
        factored_ = false;
        solver_->factor();
        if (!solver_->factorSuccessful())
            throw BindingError("the factorisation of K failed: the factor object gave up after repeated attempts");
        solver_->rank(rank_);
        solver_->numNegEigenValues(negative_);
        factored_ = true;
    }

    std::mutex mutex_;   // the factors, values_ and what factor() sets
    std::int64_t n_ = 0, rank_ = 0, negative_ = 0;
    bool factored_ = false;
    std::vector<std::int64_t> colStart_, rowIndex_;
    std::vector<double> values_;
    std::unique_ptr<EqnSolverSparseLDL, SolverRelease> solver_;
};

}  // namespace

void registerLdl(py::module_& module) {
    py::class_<Ldl>(module, "LDL")
        .def(py::init<const py::tuple&>(), py::arg("K"))
        .def("refactor", &Ldl::refactor, py::arg("values"))
        .def("solve", &Ldl::solve, py::arg("b"))
        .def_property_readonly("rank", &Ldl::rank)
        .def_property_readonly("inertia", &Ldl::inertia);
}

}  // namespace dorvpy
