// What the factor object reports of its factorisation's memory and analysis
// (kkt-factor --stats and the parallel benchmark print it).
#include <gtest/gtest.h>

#include "dorvhost/factorreport.h"
#include "hxlinalg.h"
#include "kkt_matrix.h"

namespace {

// The 5-point Laplacian of a k-by-k grid, lower triangle: large enough for
// factors of a few MB.
kkt::LowerCcs gridLaplacian(std::int64_t k) {
    kkt::LowerCcs a;
    a.n = k * k;
    for (std::int64_t j = 0; j < a.n; ++j) {
        a.ir.push_back(j);
        a.pr.push_back(4.0);
        if ((j + 1) % k != 0) {
            a.ir.push_back(j + 1);
            a.pr.push_back(-1.0);
        }
        if (j + k < a.n) {
            a.ir.push_back(j + k);
            a.pr.push_back(-1.0);
        }
        a.jc.push_back(a.nnz());
    }
    return a;
}

TEST(FactorReport, MemoryAndAnalysisOfTheFactorisation) {
    kkt::LowerCcs a = gridLaplacian(150);
    MA57_RealLDLFactor f;
    f.symbolicFactorization(a.ir.data(), a.jc.data(), a.n, a.nnz(), nullptr);
    dorvhost::FactorReport before = dorvhost::factorReport(f);
    EXPECT_EQ(before.factorMemoryMaxMB, 0);
    EXPECT_EQ(before.factorMemoryTotalMB, 0);
    EXPECT_EQ(before.analysisKind, 0);

    f.numericFactorization(a.pr.data());
    ASSERT_EQ(f.INFO(1), 0);
    dorvhost::FactorReport r = dorvhost::factorReport(f);
    // The factors alone, on all processes together, take INFO(14) doubles.
    const std::int64_t factorsMB = f.INFO(14) * static_cast<std::int64_t>(sizeof(double)) >> 20;
    ASSERT_GT(factorsMB, 0);
    EXPECT_GE(r.factorMemoryTotalMB, factorsMB);
    EXPECT_GE(r.factorMemoryTotalMB, r.factorMemoryMaxMB);
    EXPECT_GT(r.factorMemoryMaxMB, 0);
    EXPECT_TRUE(r.analysisKind == 1 || r.analysisKind == 2) << r.analysisKind;

    // A new pattern drops the analysis and with it what it reported.
    f.symbolicFactorization(a.ir.data(), a.jc.data(), a.n, a.nnz(), nullptr);
    EXPECT_EQ(dorvhost::factorReport(f).factorMemoryTotalMB, 0);
}

}  // namespace
