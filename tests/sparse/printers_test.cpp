// printTripletSparse and printCCSformatSparse: the exact lines on standard
// output, each flushed.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "dorvutil/sparse.h"

namespace {

// Takes std::cout's place for one test and counts the flushes.
class CapturedStdout : public std::stringbuf {
public:
    // rdbuf(this) installs this buffer and returns the one it replaces, which is kept for the
    // destructor.
    CapturedStdout() : previous_(std::cout.rdbuf(this)) {}
    // Without this std::cout would go on writing to a destroyed buffer.
    ~CapturedStdout() override { std::cout.rdbuf(previous_); }
    int flushes() const { return flushes_; }

protected:
    // A flush of std::cout, as std::endl does, ends up here, so the count shows whether each line
    // was flushed on its own.
    int sync() override {
        ++flushes_;
        return std::stringbuf::sync();
    }

private:
    std::streambuf* previous_;
    int flushes_ = 0;
};

TEST(PrintTripletSparse, PrintsTheTridiagonalTripletsLineByLine) {
    std::vector<std::int64_t> row(7), col(7);
    std::vector<double> value(7);
    createTridiagSparseTriplet(3, row.data(), col.data(), value.data(), true);
    CapturedStdout out;
    printTripletSparse(7, row.data(), col.data(), value.data());
    EXPECT_EQ(out.str(), "(0,0) :3\n(0,1) :-1\n(1,0) :-1\n(1,1) :3\n(1,2) :-1\n(2,1) :-1\n(2,2) :3\n");
    EXPECT_EQ(out.flushes(), 7);
}

TEST(PrintTripletSparse, UsesTheStreamsNumberFormat) {
    // The second row index does not fit in 32 bits, so narrowing on the way to the stream would
    // change the output.
    const std::int64_t row[] = {-4, 12345678901};
    const std::int64_t col[] = {0, 2};
    // By default the stream prints six significant digits, so 1234567 appears as 1.23457e+06.
    const double value[] = {0.25, 1234567.0};
    {
        CapturedStdout out;
        printTripletSparse(2, row, col, value);
        EXPECT_EQ(out.str(), "(-4,0) :0.25\n(12345678901,2) :1.23457e+06\n");
    }
    {
        CapturedStdout out;
        const std::ios::fmtflags flags = std::cout.flags();
        const std::streamsize precision = std::cout.precision(2);
        std::cout << std::fixed;
        printTripletSparse(1, row, col, value);
        // Format flags and precision belong to std::cout and not to the captured buffer, so the
        // destructor of out would not bring them back for later tests.
        std::cout.flags(flags);
        std::cout.precision(precision);
        EXPECT_EQ(out.str(), "(-4,0) :0.25\n");
    }
    CapturedStdout out;
    // With a count of 0 the null arrays must not be read.
    printTripletSparse(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(out.str(), "");
}

TEST(PrintCCSformatSparse, PrintsEntriesThenColumnStarts) {
    // 3-by-2: column 0 holds (2, 3), column 1 holds (0, -1) and (1, 0.5).
    const std::int64_t ir[] = {2, 0, 1};
    const std::int64_t jc[] = {0, 1, 3};
    const double pr[] = {3.0, -1.0, 0.5};
    {
        CapturedStdout out;
        printCCSformatSparse(3, 3, ir, jc, pr);
        EXPECT_EQ(out.str(), "(2) :3\n(0) :-1\n(1) :0.5\n(0) :0\n(1) :1\n(2) :3\n");
        EXPECT_EQ(out.flushes(), 6);
    }
    {
        CapturedStdout out;
        // The first argument is the number of column starts to print and the second the number of
        // entries. With 2 and 3, all three entries appear but only jc[0] and jc[1].
        printCCSformatSparse(2, 3, ir, jc, pr);
        EXPECT_EQ(out.str(), "(2) :3\n(0) :-1\n(1) :0.5\n(0) :0\n(1) :1\n");
    }
    {
        CapturedStdout out;
        printCCSformatSparse(1, 0, nullptr, jc, nullptr);
        EXPECT_EQ(out.str(), "(0) :0\n");
    }
    CapturedStdout out;
    printCCSformatSparse(0, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(out.str(), "");
}

}  // namespace
