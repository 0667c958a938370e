// Matrix Market reading and writing of well-formed files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "mmio.h"
#include "temp_files.h"

namespace {

TEST(MatrixMarketFiles, CoordinateRoundTripKeepsEveryBit) {
    mmio::Coordinate m;
    m.rows = 3;
    m.cols = 2;
    m.row = {2, 0, 1};
    m.col = {0, 1, 1};
    m.value = {0.1, -1e-300, std::numeric_limits<double>::max()};
    const std::string path = ::testing::TempDir() + "mmio_roundtrip.mtx";
    mmio::writeCoordinate(path, m);
    mmio::Coordinate back = mmio::readCoordinate(path);
    EXPECT_EQ(back.rows, 3);
    EXPECT_EQ(back.cols, 2);
    EXPECT_FALSE(back.symmetric);
    EXPECT_EQ(back.row, m.row);
    EXPECT_EQ(back.col, m.col);
    EXPECT_EQ(back.value, m.value);

    mmio::Dense d{2, 2, {1.0 / 3.0, -0.0, 5e-324, 7.0}};
    mmio::writeDense(path, d);
    mmio::Dense dback = mmio::readDense(path);
    EXPECT_EQ(dback.rows, 2);
    EXPECT_EQ(dback.value, d.value);
    EXPECT_TRUE(std::signbit(dback.value[1]));
}

TEST(MatrixMarketFiles, AcceptsCommentsBlankLinesAndWindowsLineEnds) {
    const std::string path = writeTempFile("okCrlf",
                                       "%%MatrixMarket matrix coordinate real general\r\n% comment\r\n\r\n"
                                       "2 2 2\r\n1 1 4.5\r\n  2 2 -1 \r\n");
    mmio::Coordinate m = mmio::readCoordinate(path);
    EXPECT_EQ(m.row, (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(m.value, (std::vector<double>{4.5, -1.0}));
}

TEST(MatrixMarketFiles, SymmetricFilesExpandAndMirror) {
    const std::string path = writeTempFile("okSym",
                                       "%%MatrixMarket matrix coordinate real symmetric\n3 3 3\n1 1 2\n3 1 -1\n"
                                       "3 3 5\n");
    mmio::Coordinate lower = mmio::readCoordinate(path);
    EXPECT_TRUE(lower.symmetric);
    mmio::Coordinate full = mmio::expandSymmetric(lower);
    EXPECT_FALSE(full.symmetric);
    EXPECT_EQ(full.col, (std::vector<std::int64_t>{0, 0, 2, 2}));
    EXPECT_EQ(full.row, (std::vector<std::int64_t>{0, 2, 0, 2}));
    EXPECT_EQ(full.value, (std::vector<double>{2, -1, -1, 5}));

    mmio::Dense d = mmio::readAsDense(path);
    EXPECT_EQ(d.value, (std::vector<double>{2, 0, -1, 0, 0, 0, -1, 0, 5}));

    const std::string array = writeTempFile("okSymArray", "%%MatrixMarket matrix array real symmetric\n2 2\n1\n2\n3\n");
    EXPECT_EQ(mmio::readDense(array).value, (std::vector<double>{1, 2, 2, 3}));
}

TEST(MatrixMarketFiles, ReadAsDenseSumsDuplicates) {
    const std::string path =
        writeTempFile("okDup", "%%MatrixMarket matrix coordinate real general\n1 2 3\n1 2 1\n1 2 2\n1 1 4\n");
    EXPECT_EQ(mmio::readAsDense(path).value, (std::vector<double>{4, 3}));
}

TEST(MatrixMarketFiles, SortColumnMajorIsStable) {
    mmio::Coordinate m;
    m.rows = m.cols = 2;
    m.row = {1, 0, 1, 0};
    m.col = {1, 1, 0, 1};
    m.value = {1, 2, 3, 4};
    mmio::sortColumnMajor(m);
    EXPECT_EQ(m.col, (std::vector<std::int64_t>{0, 1, 1, 1}));
    EXPECT_EQ(m.row, (std::vector<std::int64_t>{1, 0, 0, 1}));
    EXPECT_EQ(m.value, (std::vector<double>{3, 2, 4, 1}));
}

}  // namespace
