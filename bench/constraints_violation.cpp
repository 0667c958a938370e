// constrViolation on sparse QP problems against the same residuals computed
// with Eigen from the same arrays, side by side in one run. Also counts, after
// a warm-up, the pool entries a call adds (should be 0) and the host arrays it
// creates (the result and one temporary per non-empty segment).
#include <benchmark/benchmark.h>

#include <Eigen/SparseCore>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dorvhost/host.h"
#include "dorvutil/constraints.h"
#include "qpdata.h"

namespace {

const char* const problems[] = {"QSHIP08L", "CVXQP1_L", "CONT-101"};

using SparseMap = Eigen::Map<const Eigen::SparseMatrix<double, Eigen::ColMajor, std::int64_t>>;

SparseMap asEigen(const hxArray* a) {
    const auto rows = static_cast<Eigen::Index>(hxGetM(a)), cols = static_cast<Eigen::Index>(hxGetN(a));
    const hxIndex* jc = hxGetJc(a);
    return SparseMap(rows, cols, jc[cols], jc, hxGetIr(a), hxGetPr(a));
}

Eigen::Map<const Eigen::VectorXd> column(const hxArray* a) {
    return Eigen::Map<const Eigen::VectorXd>(hxGetPr(a), static_cast<Eigen::Index>(hxGetM(a)));
}

struct Problem {
    std::string name;
    std::unique_ptr<qpdata::ConstraintArrays> arrays;
    Eigen::VectorXd x;
};

// The object is built once, right before its benchmark runs: the registry
// describes the object built last.
std::unique_ptr<LinearConstraint> build(const Problem& p) {
    OPTsizes::setnVar(p.arrays->nVar());
    const qpdata::ConstraintArrays& a = *p.arrays;
    return std::make_unique<LinearConstraint>(a.A(), a.b(), a.Aeq(), a.beq(), a.lb(), a.ub());
}

OPTMatrix<double> point(const Eigen::VectorXd& x) {
    OPTMatrix<double> m(x.size(), 1, false);
    for (Eigen::Index j = 0; j < x.size(); ++j) m(j, 0) = x[j];
    return m;
}

void ours(benchmark::State& state, const Problem* p) {
    const auto object = build(*p);
    const OPTMatrix<double> x = point(p->x);
    for (int k = 0; k < 20; ++k) benchmark::DoNotOptimize(object->constrViolation(x).getRealValues());

    const std::uint64_t entries = MatrixPool::instance()->getEntryCount();
    const std::uint64_t created = dorvhost::counters().arraysCreated;
    for (auto _ : state) {
        OPTMatrix<double> r = object->constrViolation(x);
        benchmark::DoNotOptimize(r.getRealValues());
    }
    const double calls = static_cast<double>(state.iterations());
    state.counters["arrays/call"] = static_cast<double>(dorvhost::counters().arraysCreated - created) / calls;
    state.counters["pool+"] = static_cast<double>(MatrixPool::instance()->getEntryCount() - entries);
    state.counters["rows"] = static_cast<double>(OPTsizes::getmConstr());
}

void eigen(benchmark::State& state, const Problem* p) {
    const qpdata::ConstraintArrays& a = *p->arrays;
    const SparseMap A = asEigen(a.A()), Aeq = asEigen(a.Aeq());
    const auto b = column(a.b()), beq = column(a.beq());
    for (auto _ : state) {
        Eigen::VectorXd r(Aeq.rows() + A.rows());
        r.head(Aeq.rows()).noalias() = Aeq * p->x;
        r.head(Aeq.rows()) -= beq;
        r.tail(A.rows()).noalias() = A * p->x;
        r.tail(A.rows()) -= b;
        benchmark::DoNotOptimize(r.data());
    }
}

// Prints, per problem, our time over Eigen's: the ratio of the medians, and of
// the fastest repetitions, which the machine's noise disturbs least.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate)
                times[r.aggregate_name][r.run_name.function_name] = r.GetAdjustedRealTime();
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* name : problems) {
            std::printf("ratio constrViolation / Eigen residuals on %s:", name);
            for (const char* statistic : {"median", "min"}) {
                const auto& t = times[statistic];
                const auto a = t.find(std::string("constrViolation/") + name);
                const auto b = t.find(std::string("EigenResiduals/") + name);
                if (a != t.end() && b != t.end()) std::printf(" %s %.2fx", statistic, a->second / b->second);
            }
            std::printf("\n");
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> times;
};

}  // namespace

int main(int argc, char** argv) {
    // Interleave the repetitions of both sides so that the machine's noise
    // falls on both alike; a flag on the command line still overrides it.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    std::vector<Problem> loaded;
    loaded.reserve(std::size(problems));
    for (const char* name : problems) {
        const std::string dir = std::string("../shared/data/qp/") + name;
        try {
            const qpdata::Constraints c = qpdata::readConstraints(dir);
            Problem p{name, std::make_unique<qpdata::ConstraintArrays>(c, qpdata::Storage::Sparse), {}};
            p.x = Eigen::VectorXd::LinSpaced(static_cast<Eigen::Index>(p.arrays->nVar()), -1.0, 1.0);
            loaded.push_back(std::move(p));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "skipping %s: %s\n", name, e.what());
        }
    }
    for (const Problem& p : loaded) {
        for (auto [label, run] : {std::pair{"constrViolation/", &ours}, std::pair{"EigenResiduals/", &eigen}})
            benchmark::RegisterBenchmark((label + p.name).c_str(), run, &p)
                ->Repetitions(9)
                ->ComputeStatistics("min",
                                    [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
