#include "qpdata.h"

#include <cmath>
#include <stdexcept>

namespace qpdata {

namespace {

// One block (inequalities or equalities) under construction: entries sorted by
// column, then row, and the right-hand side.
struct Block {
    std::int64_t rows = 0;
    std::vector<std::int64_t> row;
    std::vector<std::int64_t> col;
    std::vector<double> value;
    std::vector<double> rhs;

    std::int64_t addRow(double bound) {
        rhs.push_back(bound);
        return rows++;
    }
    void add(std::int64_t r, std::int64_t c, double v) {
        // Entries of one row and column sum, as the file format means them.
        if (!row.empty() && row.back() == r && col.back() == c) {
            value.back() += v;
            return;
        }
        row.push_back(r);
        col.push_back(c);
        value.push_back(v);
    }
};

// Where one row of the file goes: up to two rows of a block, with a sign.
struct Target {
    Block* block = nullptr;
    std::int64_t row = 0;
    double sign = 1.0;
};

hxArray* keep(hxArray* a) {
    hxSetArrayScope(a, 0);
    return a;
}

hxArray* denseColumn(const std::vector<double>& values) {
    hxArray* a = keep(hxCreateNumericMatrix_730(values.size(), 1, hxDOUBLE_CLASS, hxREAL));
    double* pr = hxGetPr(a);
    for (std::size_t k = 0; k < values.size(); ++k) pr[k] = values[k];
    return a;
}

hxArray* matrix(const Block& block, std::int64_t cols, Storage storage) {
    const auto m = static_cast<hxSize>(block.rows);
    const auto n = static_cast<hxSize>(cols);
    if (storage == Storage::Dense) {
        hxArray* a = keep(hxCreateNumericMatrix_730(m, n, hxDOUBLE_CLASS, hxREAL));
        double* pr = hxGetPr(a);
        for (std::size_t k = 0; k < block.value.size(); ++k)
            pr[block.row[k] + block.col[k] * block.rows] = block.value[k];
        return a;
    }
    hxArray* a = keep(hxCreateSparse_730(m, n, block.value.size(), hxREAL));
    double* pr = hxGetPr(a);
    hxIndex* ir = hxGetIr(a);
    hxIndex* jc = hxGetJc(a);
    for (hxSize j = 0; j <= n; ++j) jc[j] = 0;
    for (std::size_t k = 0; k < block.value.size(); ++k) {
        pr[k] = block.value[k];
        ir[k] = block.row[k];
        ++jc[block.col[k] + 1];
    }
    for (hxSize j = 0; j < n; ++j) jc[j + 1] += jc[j];
    return a;
}

}  // namespace

bool isFiniteBound(double value) { return std::fabs(value) <= 9e19; }

Constraints readConstraints(const std::string& problemDir) {
    Constraints problem;
    problem.A = mmio::readCoordinate(problemDir + "/A.mtx");
    mmio::sortColumnMajor(problem.A);
    problem.l = mmio::readDense(problemDir + "/l.mtx").value;
    problem.u = mmio::readDense(problemDir + "/u.mtx").value;
    const auto m = static_cast<std::size_t>(problem.A.rows);
    if (problem.l.size() != m || problem.u.size() != m)
        throw std::runtime_error(problemDir + ": l and u must have one entry per row of A");
    return problem;
}

ConstraintArrays::ConstraintArrays(const Constraints& problem, Storage storage)
    : variables(static_cast<std::uint64_t>(problem.A.cols)) {
    Block inequalities;
    Block equalities;
    // Each row's targets in ascending order, so that the entries of a column
    // reach every block in ascending row order.
    std::vector<Target> targets(2 * problem.l.size());
    for (std::size_t i = 0; i < problem.l.size(); ++i) {
        const double l = problem.l[i];
        const double u = problem.u[i];
        if (l == u && isFiniteBound(u)) {
            targets[2 * i] = {&equalities, equalities.addRow(u), 1.0};
            continue;
        }
        std::size_t slot = 2 * i;
        if (isFiniteBound(u)) targets[slot++] = {&inequalities, inequalities.addRow(u), 1.0};
        if (isFiniteBound(l)) targets[slot] = {&inequalities, inequalities.addRow(-l), -1.0};
    }
    const mmio::Coordinate& A = problem.A;
    for (std::size_t k = 0; k < A.value.size(); ++k) {
        const auto first = 2 * static_cast<std::size_t>(A.row[k]);
        for (std::size_t slot = first; slot < first + 2; ++slot)
            if (const Target& t = targets[slot]; t.block)
                t.block->add(t.row, A.col[k], t.sign * A.value[k]);
    }

    try {
        arrays[0] = matrix(inequalities, A.cols, storage);
        arrays[1] = denseColumn(inequalities.rhs);
        arrays[2] = matrix(equalities, A.cols, storage);
        arrays[3] = denseColumn(equalities.rhs);
        arrays[4] = keep(hxCreateNumericMatrix_730(0, 0, hxDOUBLE_CLASS, hxREAL));
        arrays[5] = keep(hxCreateNumericMatrix_730(0, 0, hxDOUBLE_CLASS, hxREAL));
    } catch (...) {
        destroyArrays();
        throw;
    }
}

ConstraintArrays::~ConstraintArrays() { destroyArrays(); }

void ConstraintArrays::destroyArrays() {
    for (hxArray*& a : arrays) {
        if (a) hxDestroyArray(a);
        a = nullptr;
    }
}

}  // namespace qpdata
