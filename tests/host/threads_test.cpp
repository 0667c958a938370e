// The stand-in host under threads: each thread has its own clean-up scopes,
// console captures, factor stops and armed faults; counters and live blocks
// are the process's; factor objects on different threads factorise at once
// (on copies of MUMPS) with the results each gives alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "arrow_matrix.h"
#include "dorvhost/factorfaults.h"
#include "dorvhost/factorreport.h"
#include "dorvhost/host.h"
#include "hxarray.h"
#include "hxlinalg.h"
#include "hxutil.h"
#include "testdata.h"

namespace {

using hosttest::LowerPattern;

template <class Work>
void onAnotherThread(Work work) {
    std::thread t(work);
    t.join();
}

TEST(HostThreads, EachThreadHasItsOwnScopes) {
    dorvhost::HostScope mine;
    hxCreateNumericMatrix_730(1, 1, hxDOUBLE_CLASS, hxREAL);
    hxArray* madeHere = hxCreateNumericMatrix_730(1, 1, hxDOUBLE_CLASS, hxREAL);
    std::uint64_t theirsPending = 0;
    onAnotherThread([&] {
        dorvhost::HostScope theirs;
        hxCreateNumericMatrix_730(2, 2, hxDOUBLE_CLASS, hxREAL);
        theirsPending = theirs.pendingArrays();
        // Another thread's array may be destroyed here: its scope lets it go.
        hxDestroyArray(madeHere);
    });
    EXPECT_EQ(theirsPending, 1u);
    EXPECT_EQ(mine.pendingArrays(), 1u);
    // Outside every scope of its own, a thread's arrays are its to destroy.
    hxArray* unscoped = nullptr;
    onAnotherThread([&] { unscoped = hxCreateNumericMatrix_730(1, 1, hxDOUBLE_CLASS, hxREAL); });
    EXPECT_EQ(mine.pendingArrays(), 1u);
    hxDestroyArray(unscoped);
}

TEST(HostThreads, ACaptureTakesOnlyItsThreadsText) {
    dorvhost::ConsoleCapture mine;
    std::string theirs;
    onAnotherThread([&] {
        dorvhost::ConsoleCapture capture;
        utPrintf("theirs");
        theirs = capture.text();
    });
    utPrintf("mine");
    EXPECT_EQ(theirs, "theirs");
    EXPECT_EQ(mine.text(), "mine");
}

TEST(HostThreads, CountersAddUpEveryThreadsArraysAndBlocks) {
    dorvhost::resetCounters();
    const dorvhost::HostCounters before = dorvhost::counters();
    constexpr int kThreads = 8, kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int k = 0; k < kEach; ++k) {
                dorvhost::HostScope call;
                hxCreateNumericMatrix_730(3, 3, hxDOUBLE_CLASS, hxREAL);   // left to the scope
                hxFreeEx(hxMallocExCheck(16));
            }
        });
    for (std::thread& t : threads) t.join();
    const dorvhost::HostCounters after = dorvhost::counters();
    EXPECT_EQ(after.arraysCreated, std::uint64_t{kThreads * kEach});
    EXPECT_EQ(after.arraysDestroyed, std::uint64_t{kThreads * kEach});
    EXPECT_EQ(after.arraysLive, before.arraysLive);
    EXPECT_EQ(after.blocksAllocated, std::uint64_t{kThreads * kEach});
    EXPECT_EQ(after.blocksLive, before.blocksLive);
}

TEST(HostThreads, AnArmedAllocationFaultFiresOnItsOwnThreadOnly) {
    dorvhost::failAllocationAt(1);
    onAnotherThread([] { hxDestroyArray(hxCreateNumericMatrix_730(1, 1, hxDOUBLE_CLASS, hxREAL)); });
    EXPECT_THROW(hxCreateNumericMatrix_730(1, 1, hxDOUBLE_CLASS, hxREAL), dorvhost::HostError);
}

// What one thread sets up for its factorisations (a stop, an armed failure)
// is not seen by another thread's factor object.
struct FactorSetting {
    const char* name;
    std::function<std::shared_ptr<void>()> arm;   // in force while the result lives
    const char* thrown;
};

class FactorSettingOfOneThread : public ::testing::TestWithParam<FactorSetting> {};

TEST_P(FactorSettingOfOneThread, LeavesTheOthersFactorisations) {
    LowerPattern a = hosttest::arrowMatrix(40, 3);
    const auto factor = [&] {
        MA57_RealLDLFactor f;
        f.symbolicFactorization(a.ir.data(), a.jc.data(), a.n, a.nnz(), nullptr);
        return dorvtest::thrownIdentifier([&] {
            f.numericFactorization(a.pr.data());
            EXPECT_EQ(f.INFO(25), a.n);
        });
    };
    const std::shared_ptr<void> armed = GetParam().arm();
    std::string theirs = "not run";
    onAnotherThread([&] { theirs = factor(); });
    EXPECT_EQ(theirs, "");
    EXPECT_EQ(factor(), GetParam().thrown);
}

INSTANTIATE_TEST_SUITE_P(
    HostThreads, FactorSettingOfOneThread,
    ::testing::Values(
        FactorSetting{"stop",
                      [] { return std::make_shared<dorvhost::FactorStop>([] { return true; }); },
                      "KORVEX:symIndefFactor:stopped"},
        FactorSetting{"armed_failure",
                      [] {
                          dorvhost::failNextFactorCall(dorvhost::FactorPhase::numericFactorization, "host:injected");
                          return std::shared_ptr<void>();
                      },
                      "host:injected"}),
    [](const ::testing::TestParamInfo<FactorSetting>& info) { return std::string(info.param.name); });

struct Factored {
    std::string ordering;
    std::int64_t rank = 0, negative = 0, entries = 0;
    std::vector<double> x;
};

Factored factorAndSolve(const LowerPattern& a) {
    MA57_RealLDLFactor f;
    f.symbolicFactorization(a.ir.data(), a.jc.data(), a.n, a.nnz(), nullptr);
    f.numericFactorization(a.pr.data());
    Factored out{dorvhost::factorReport(f).orderingLabel, f.INFO(25), f.INFO(24), f.INFO(14),
                 std::vector<double>(static_cast<std::size_t>(a.n))};
    std::vector<double> b(out.x.size());
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = 1.0 + static_cast<double>(i % 7);
    f.solve(b.data(), 1, out.x.data());
    return out;
}

// Large enough that every ordering competes (PORD from order 100, METIS
// with a nonzero diagonal) and the jobs of different threads overlap.
TEST(HostThreads, FactorObjectsOnThreadsAtOnceGiveWhatEachGivesAlone) {
    const std::vector<LowerPattern> matrices = {hosttest::arrowMatrix(3000, 3), hosttest::arrowMatrix(2000, 40),
                                                hosttest::arrowMatrix(400, 5, true)};
    std::vector<Factored> alone;
    for (const LowerPattern& a : matrices) alone.push_back(factorAndSolve(a));
    constexpr std::size_t kThreads = 6;
    std::vector<Factored> together(kThreads);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { together[t] = factorAndSolve(matrices[t % matrices.size()]); });
    for (std::thread& t : threads) t.join();
    for (std::size_t t = 0; t < kThreads; ++t) {
        const Factored& want = alone[t % matrices.size()];
        EXPECT_EQ(together[t].ordering, want.ordering) << t;
        EXPECT_EQ(together[t].rank, want.rank) << t;
        EXPECT_EQ(together[t].negative, want.negative) << t;
        EXPECT_EQ(together[t].entries, want.entries) << t;
        EXPECT_EQ(std::memcmp(together[t].x.data(), want.x.data(), want.x.size() * sizeof(double)), 0) << t;
    }
}

}  // namespace
