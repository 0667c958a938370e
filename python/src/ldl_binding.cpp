// _dorvqp.LDL: EqnSolverSparseLDL on a matrix of its own, kept in the
// compressed-column arrays the solver borrows.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "arrays.h"
#include "bindings.h"
#include "dorvutil/eqnsolvers.h"
#include "errors.h"
#include "library_call.h"

namespace dorvpy {
namespace {

// Destroys the solver (and its factor object) with the library to itself.
struct SolverRelease {
    void operator()(EqnSolverSparseLDL* solver) const {
        py::gil_scoped_release release;
        std::lock_guard<std::mutex> lock(libraryMutex());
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
        // The solver reads the same array again: write into it.
        std::copy(values.data(), values.data() + values.size(), values_.begin());
        checkFinite();
        withoutGil([&] { factor(); });
    }

    // b: n x k in column order; the solution of the same shape.
    py::array_t<double> solve(const py::array_t<double, py::array::f_style | py::array::forcecast>& b) {
        if (b.ndim() != 2) throw BindingError("b must have two dimensions here");
        const py::ssize_t rows = b.shape(0), cols = b.shape(1);
        py::array_t<double, py::array::f_style> x({rows, cols});
        const double* in = b.data();
        double* out = x.mutable_data();
        withoutGil([&] {
            const auto r = static_cast<std::uint64_t>(rows), c = static_cast<std::uint64_t>(cols);
            OPTMatrix<double> rhs(r, c, false), solution(r, c, false);
            std::copy(in, in + rows * cols, rhs.getRealValues());
            solver_->solve(solution, rhs, cols);
            std::copy(solution.getRealValues(), solution.getRealValues() + rows * cols, out);
        });
        return x;
    }

    std::int64_t rank() const {
        requireFactors();
        return rank_;
    }
    py::tuple inertia() const {
        requireFactors();
        return py::make_tuple(rank_ - negative_, negative_, n_ - rank_);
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

    // Library held.
    void factor() {
        factored_ = false;
        solver_->factor();
        if (!solver_->factorSuccessful())
            throw BindingError("the factorisation of K failed: the factor object gave up after repeated attempts");
        solver_->rank(rank_);
        solver_->numNegEigenValues(negative_);
        factored_ = true;
    }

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
