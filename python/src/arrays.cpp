#include "arrays.h"

#include "errors.h"

namespace dorvpy {
namespace {

template <class T>
std::vector<T> copyOf(const py::array_t<T, py::array::c_style | py::array::forcecast>& array) {
    return std::vector<T>(array.data(), array.data() + array.size());
}

template <class T>
py::array_t<T> adopt(std::vector<T>&& values) {
    auto* owned = new std::vector<T>(std::move(values));
    py::capsule owner(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<T>(static_cast<py::ssize_t>(owned->size()), owned->data(), owner);
}

}  // namespace

std::vector<double> toVector(const Doubles& array) { return copyOf(array); }

dorvqp::SparseMatrix toSparse(const py::tuple& csc) {
    if (csc.size() != 5) throw BindingError("a matrix is (rows, cols, indptr, indices, data)");
    dorvqp::SparseMatrix a;
    a.rows = csc[0].cast<std::int64_t>();
    a.cols = csc[1].cast<std::int64_t>();
    a.colStart = copyOf(csc[2].cast<Indices>());
    a.rowIndex = copyOf(csc[3].cast<Indices>());
    a.values = copyOf(csc[4].cast<Doubles>());
    return a;
}

py::array_t<double> toNumpy(std::vector<double>&& values) { return adopt(std::move(values)); }
py::array_t<std::int64_t> toNumpy(std::vector<std::int64_t>&& values) { return adopt(std::move(values)); }

py::tuple toCsc(dorvqp::SparseMatrix&& a) {
    return py::make_tuple(a.rows, a.cols, toNumpy(std::move(a.colStart)), toNumpy(std::move(a.rowIndex)),
                          toNumpy(std::move(a.values)));
}

dorvqp::Problem problemFrom(const py::tuple& P, const Doubles& q, const py::tuple& A, const Doubles& l,
                            const Doubles& u, const Doubles& lb, const Doubles& ub, double r, bool maximize) {
    dorvqp::Problem problem;
    problem.P = toSparse(P);
    problem.A = toSparse(A);
    problem.n = static_cast<std::int64_t>(q.size());
    problem.m = problem.A.rows;
    problem.q = toVector(q);
    problem.l = toVector(l);
    problem.u = toVector(u);
    problem.lb = toVector(lb);
    problem.ub = toVector(ub);
    problem.r = r;
    problem.maximize = maximize;
    return problem;
}

}  // namespace dorvpy
