// MUMPS called directly, as a user of it would, for the solver benchmarks to
// compare the factor object with: sequential, symmetric general, silent,
// threshold 0.01, null-pivot detection; workspace doubled until the
// factorisation fits.
#pragma once

#include <dmumps_c.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kkt_matrix.h"

namespace dorvbench {

// The benchmarks' command line: [--reps N] NAME... . It also has Scotch order
// with one thread, as the factor object does (its orderings are
// reproducible then), so that direct MUMPS gets the same.
struct BenchArgs {
    int reps;
    std::vector<std::string> names;
};

inline BenchArgs benchArgs(int argc, char** argv, int defaultReps) {
    BenchArgs args{defaultReps, {}};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc) args.reps = std::max(1, std::atoi(argv[++i]));
        else args.names.push_back(argv[i]);
    }
    setenv("SCOTCH_PTHREAD_NUMBER", "1", 1);
    return args;
}

class DirectMumps {
public:
    // icntl7 is MUMPS's ordering option; with 1 (a given ordering) perm is
    // its PERM_IN, one-based, perm[i] the position of variable i.
    DirectMumps(const kkt::LowerCcs& a, int icntl7, std::vector<MUMPS_INT> perm = {})
        : perm_(std::move(perm)) {
        for (std::int64_t j = 0; j < a.n; ++j)
            for (std::int64_t p = a.jc[j]; p < a.jc[j + 1]; ++p) {
                irn_.push_back(static_cast<MUMPS_INT>(a.ir[p] + 1));
                jcn_.push_back(static_cast<MUMPS_INT>(j + 1));
            }
        values_ = a.pr;
        id_.comm_fortran = -987654;
        id_.par = 1;
        id_.sym = 2;
        run(-1);
        id_.icntl[0] = id_.icntl[1] = id_.icntl[2] = -1;
        id_.icntl[3] = 0;
        id_.icntl[6] = icntl7;
        id_.icntl[23] = 1;
        id_.cntl[0] = 0.01;
        id_.n = static_cast<MUMPS_INT>(a.n);
        id_.nnz = a.nnz();
        id_.irn = irn_.data();
        id_.jcn = jcn_.data();
        id_.a = values_.data();
        if (!perm_.empty()) id_.perm_in = perm_.data();
    }
    ~DirectMumps() { run(-2); }
    DirectMumps(const DirectMumps&) = delete;
    DirectMumps& operator=(const DirectMumps&) = delete;

    bool analyse(double& seconds) {
        auto start = Clock::now();
        int status = run(1);
        seconds = since(start);
        return status >= 0;
    }
    bool factor(double& seconds) {
        for (int attempt = 0; attempt < 8; ++attempt) {
            auto start = Clock::now();
            int status = run(2);
            seconds = since(start);
            if (status >= 0) return true;
            if (status != -8 && status != -9 && status != -14 && status != -19) return false;
            id_.icntl[13] *= 2;
        }
        return false;
    }
    bool solve(std::vector<double>& x, double& seconds) {
        id_.rhs = x.data();
        id_.nrhs = 1;
        id_.lrhs = id_.n;
        auto start = Clock::now();
        int status = run(3);
        seconds = since(start);
        return status >= 0;
    }
    int orderingUsed() const { return id_.infog[6]; }
    double factorFlops() const { return id_.rinfog[2]; }

private:
    using Clock = std::chrono::steady_clock;
    static double since(Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    int run(int job) {
        id_.job = job;
        dmumps_c(&id_);
        return id_.infog[0];
    }
    std::vector<MUMPS_INT> irn_, jcn_, perm_;
    std::vector<double> values_;
    DMUMPS_STRUC_C id_{};
};

}  // namespace dorvbench
