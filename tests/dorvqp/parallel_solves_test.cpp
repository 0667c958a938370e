// Solves on several threads at once: each gives what it gives alone, bit for
// bit; a stop asked of one leaves the others; a child forked while threads
// solve can solve.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dorvqp/dorvqp.h"
#include "testdata.h"

namespace {

using dorvqp::Problem;
using dorvqp::Result;
using dorvqp::Settings;
using dorvqp::Status;

// The shipped problems, and where the shared data is there, small ones whose
// factor objects compare every ordering (Scotch, METIS, PORD, AMD, AMF).
std::vector<std::string> problemDirectories() {
    std::vector<std::string> dirs;
    for (const char* name : {"HS21", "HS76", "GENHS28"}) dirs.push_back(dorvtest::projectDataDir() + "/qp/" + name);
    if (dorvtest::haveSharedData())
        for (const char* name : {"QAFIRO", "DUALC1", "CVXQP1_S", "QPCBLEND", "PRIMALC1", "QSCFXM1"})
            dirs.push_back(dorvtest::sharedDataDir() + "/qp/" + name);
    return dirs;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

void expectSameResult(const Result& alone, const Result& together, const std::string& name) {
    EXPECT_EQ(alone.status, together.status) << name;
    EXPECT_EQ(alone.iterations, together.iterations) << name;
    EXPECT_TRUE(sameBits(alone.x, together.x)) << name << ": x";
    EXPECT_TRUE(sameBits(alone.y, together.y)) << name << ": y";
    EXPECT_TRUE(sameBits(alone.z, together.z)) << name << ": z";
}

Settings quiet() {
    Settings s;
    s.verbosity = 0;
    return s;
}

TEST(ParallelSolves, EachThreadGetsTheResultItsProblemGetsAlone) {
    const std::vector<std::string> dirs = problemDirectories();
    std::vector<Problem> problems;
    std::vector<Result> alone;
    for (const std::string& dir : dirs) {
        problems.push_back(dorvqp::readProblem(dir));
        alone.push_back(dorvqp::solve(problems.back(), quiet()));
    }
    // Every problem twice at once, so that the same matrices are factorised
    // side by side as well.
    constexpr int kCopies = 2;
    std::vector<Result> together(problems.size() * kCopies);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < together.size(); ++k)
        threads.emplace_back([&, k] { together[k] = dorvqp::solve(problems[k % problems.size()], quiet()); });
    for (std::thread& t : threads) t.join();
    for (std::size_t k = 0; k < together.size(); ++k)
        expectSameResult(alone[k % problems.size()], together[k], dirs[k % problems.size()]);
}

TEST(ParallelSolves, AnInterruptOfOneSolveLeavesTheOthers) {
    const Problem p = dorvqp::readProblem(dorvtest::projectDataDir() + "/qp/HS76");
    const Result alone = dorvqp::solve(p, quiet());
    std::atomic<bool> cancelled{true};
    Settings stopped = quiet();
    stopped.interrupt = [&] { return cancelled.load(); };
    Result interrupted, others[3];
    std::vector<std::thread> threads;
    threads.emplace_back([&] { interrupted = dorvqp::solve(p, stopped); });
    for (Result& r : others) threads.emplace_back([&] { r = dorvqp::solve(p, quiet()); });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(interrupted.status, Status::interrupted);
    for (const Result& r : others) expectSameResult(alone, r, "HS76");
}

// Solves until told to stop, so that a fork finds threads inside the solver.
class Background {
public:
    explicit Background(const Problem& p, int threads) {
        for (int k = 0; k < threads; ++k)
            threads_.emplace_back([this, &p] {
                while (!stop_) dorvqp::solve(p, quiet());
            });
    }
    ~Background() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

TEST(ParallelSolves, AChildForkedWhileThreadsSolveCanSolve) {
#ifdef __SANITIZE_ADDRESS__
    // GCC 12's address sanitizer takes no lock of its allocator around fork:
    // a child forked while another thread allocates waits for that lock for
    // ever, in the sanitizer's malloc (seen in gdb), before any code of ours.
    GTEST_SKIP() << "the address sanitizer's allocator is not fork-safe";
#endif
    const Problem busy = dorvqp::readProblem(dorvtest::projectDataDir() + "/qp/GENHS28");
    const Problem p = dorvqp::readProblem(dorvtest::projectDataDir() + "/qp/HS21");
    const Result alone = dorvqp::solve(p, quiet());
    Background background(busy, 3);
    for (int fork = 0; fork < 5; ++fork) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(20);   // a lock left held would hang the child: fail instead
            const Result r = dorvqp::solve(p, quiet());
            _exit(r.status == alone.status && sameBits(r.x, alone.x) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's solve differs from the parent's";
    }
}

}  // namespace
