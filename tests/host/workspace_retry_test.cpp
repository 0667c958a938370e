// The factor object's workspace retries: what MUMPS reports (its error and
// the entries it found missing) decides whether and by how much the workspace
// grows before the next attempt.
#include <gtest/gtest.h>

#include <string>

#include "arrow_matrix.h"
#include "dorvhost/factorfaults.h"
#include "dorvhost/factorreport.h"
#include "hxexception.h"
#include "hxlinalg.h"

namespace {

using hosttest::LowerPattern;

class WorkspaceRetry : public ::testing::Test {
protected:
    void SetUp() override {
        f.symbolicFactorization(a.ir.data(), a.jc.data(), a.n, a.nnz(), nullptr);
        f.numericFactorization(a.pr.data());
        before = dorvhost::factorReport(f).workspacePercent;
        estimate = dorvhost::factorReport(f).workspaceEstimate;
        ASSERT_GT(estimate, 0);
    }
    void TearDown() override { dorvhost::clearFactorFaults(); }

    // The workspace percentage after one attempt reported `error` with
    // INFO(2) = detail and the next one succeeded.
    int percentAfter(int error, int detail) {
        dorvhost::shortenWorkspace(1, error, detail);
        f.numericFactorization(a.pr.data());
        const dorvhost::FactorReport r = dorvhost::factorReport(f);
        EXPECT_EQ(r.factorAttempts, 2);
        EXPECT_EQ(r.lastShortage, error);
        EXPECT_EQ(r.lastShortageDetail, detail);
        EXPECT_EQ(f.INFO(25), a.n);
        return r.workspacePercent;
    }

    LowerPattern a = hosttest::arrowMatrix(60, 5);
    MA57_RealLDLFactor f;
    int before = 0;
    std::int64_t estimate = 0;
};

TEST_F(WorkspaceRetry, GrowsByTheEntriesMumpsFoundMissing) {
    // MUMPS's real array holds estimate * (1 + percent / 100) entries: the
    // next attempt has room for at least what was missing.
    const int missing = static_cast<int>(3 * estimate);
    EXPECT_GE(percentAfter(-9, missing), before + 300);
}

TEST_F(WorkspaceRetry, ASmallShortfallStillDoubles) {
    EXPECT_EQ(percentAfter(-9, 1), 2 * before);
}

TEST_F(WorkspaceRetry, ReadsMissingEntriesGivenInMillions) {
    // -1: one million entries, far more than doubling gives here.
    EXPECT_GE(percentAfter(-9, -1), before + static_cast<int>(200 * 1000000 / estimate));
}

TEST_F(WorkspaceRetry, DoublesWithoutACount) {
    struct Case {
        int error, detail;
    } cases[] = {{-8, 0}, {-9, 0}, {-17, 0}, {-20, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const int start = dorvhost::factorReport(f).workspacePercent;
        EXPECT_EQ(percentAfter(c.error, c.detail), 2 * start);
    }
}

TEST_F(WorkspaceRetry, GivesUpAtOnceWhenMoreWorkspaceCannotHelp) {
    for (int error : {-13, -10}) {
        SCOPED_TRACE(error);
        dorvhost::shortenWorkspace(1, error, 0);
        std::string id;
        try {
            f.numericFactorization(a.pr.data());
        } catch (const IUserException& e) {
            id = e.identifier();
        }
        EXPECT_EQ(id, "KORVEX:symIndefFactor:tooManyAttempts");
        EXPECT_EQ(f.INFO(1), error);
        EXPECT_EQ(dorvhost::factorReport(f).factorAttempts, 1);
        EXPECT_EQ(dorvhost::factorReport(f).workspacePercent, before);
        f.numericFactorization(a.pr.data());
        EXPECT_EQ(f.INFO(25), a.n);
    }
}

TEST_F(WorkspaceRetry, ARaisedPivotThresholdStartsWithRoomForItsDelays) {
    // Factors made at a lower threshold say nothing of the pivots a higher
    // one delays: the first factorisation above them starts with twice the
    // default margin (never less than it had), a lower one keeps what it has.
    ASSERT_EQ(before, 20);
    f.CNTL(1) = 1e-12;
    f.numericFactorization(a.pr.data());
    EXPECT_EQ(dorvhost::factorReport(f).workspacePercent, before);
    f.CNTL(1) = 0.01;
    f.numericFactorization(a.pr.data());
    EXPECT_EQ(dorvhost::factorReport(f).workspacePercent, 2 * before);
    EXPECT_EQ(dorvhost::factorReport(f).factorAttempts, 1);
    EXPECT_EQ(f.INFO(25), a.n);
    f.numericFactorization(a.pr.data());   // the same threshold again
    EXPECT_EQ(dorvhost::factorReport(f).workspacePercent, 2 * before);

    dorvhost::shortenWorkspace(1, -9, 0);   // grown beyond it by a retry
    f.numericFactorization(a.pr.data());
    const int grown = dorvhost::factorReport(f).workspacePercent;
    ASSERT_EQ(grown, 4 * before);
    f.CNTL(1) = 1e-12;
    f.numericFactorization(a.pr.data());
    f.CNTL(1) = 0.01;
    f.numericFactorization(a.pr.data());
    EXPECT_EQ(dorvhost::factorReport(f).workspacePercent, grown);
}

}  // namespace
