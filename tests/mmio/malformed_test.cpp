// Malformed Matrix Market files: each is refused with a message that names the
// file and the line at fault.
#include <gtest/gtest.h>

#include <string>

#include "mmio.h"
#include "temp_files.h"

namespace {

enum class Reader { coordinate, dense, asDense };

struct MalformedCase {
    const char* name;
    Reader reader;
    const char* content;
    int line;
    const char* message;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MalformedFile : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedFile, IsRefusedNamingFileAndLine) {
    const MalformedCase& c = GetParam();
    const std::string path = writeTempFile(c.name, c.content);
    const std::string expected = path + ":" + std::to_string(c.line) + ": " + c.message;
    try {
        switch (c.reader) {
            case Reader::coordinate: mmio::readCoordinate(path); break;
            case Reader::dense: mmio::readDense(path); break;
            case Reader::asDense: mmio::readAsDense(path); break;
        }
        ADD_FAILURE() << "accepted";
    } catch (const mmio::Error& e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
}

#define COORD "%%MatrixMarket matrix coordinate real general\n"
#define ARRAY "%%MatrixMarket matrix array real general\n"

INSTANTIATE_TEST_SUITE_P(
    Headers, MalformedFile,
    ::testing::Values(
        MalformedCase{"empty", Reader::coordinate, "", 1, "empty file"},
        MalformedCase{"notMatrix", Reader::coordinate, "%%MatrixMarket tensor coordinate real general\n", 1,
                      "not a Matrix Market matrix header"},
        MalformedCase{"noBanner", Reader::dense, "2 2\n1\n2\n3\n4\n", 1, "not a Matrix Market matrix header"},
        MalformedCase{"format", Reader::coordinate, "%%MatrixMarket matrix sparse real general\n", 1,
                      "unknown format 'sparse'"},
        MalformedCase{"complex", Reader::coordinate, "%%MatrixMarket matrix coordinate complex general\n", 1,
                      "unsupported field 'complex' (real only)"},
        MalformedCase{"hermitian", Reader::coordinate, "%%MatrixMarket matrix coordinate real hermitian\n", 1,
                      "unsupported symmetry 'hermitian'"},
        MalformedCase{"arrayAsCoordinate", Reader::coordinate, ARRAY "1 1\n1\n", 1, "expected coordinate format"},
        MalformedCase{"coordinateAsArray", Reader::dense, COORD "1 1 1\n1 1 1\n", 1, "expected array format"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Coordinate, MalformedFile,
    ::testing::Values(
        MalformedCase{"noSizeLine", Reader::coordinate, COORD "% only a comment\n", 2, "missing size line"},
        MalformedCase{"sizeWord", Reader::coordinate, COORD "2 x 1\n", 2, "expected column count"},
        MalformedCase{"sizeNoCount", Reader::coordinate, COORD "2 2\n", 2, "expected entry count"},
        MalformedCase{"sizeExtra", Reader::coordinate, COORD "2 2 1 9\n1 1 1\n", 2, "unexpected text '9'"},
        MalformedCase{"sizeNegative", Reader::coordinate, COORD "2 -2 1\n1 1 1\n", 2, "negative size"},
        MalformedCase{"notSquare", Reader::coordinate,
                      "%%MatrixMarket matrix coordinate real symmetric\n2 3 1\n1 1 1\n", 2,
                      "symmetric matrix is not square"},
        MalformedCase{"rowPastEnd", Reader::coordinate, COORD "%\n2 2 2\n1 1 1\n3 1 1\n", 5,
                      "index outside the matrix"},
        MalformedCase{"zeroColumn", Reader::coordinate, COORD "2 2 1\n1 0 1\n", 3, "index outside the matrix"},
        MalformedCase{"indexOverflow", Reader::coordinate, COORD "2 2 1\n99999999999999999999 1 1\n", 3,
                      "expected row index"},
        MalformedCase{"noValue", Reader::coordinate, COORD "2 2 1\n1 1\n", 3, "expected a number"},
        MalformedCase{"fractionalIndex", Reader::coordinate, COORD "2 2 1\n1.5 1 1\n", 3, "expected column index"},
        MalformedCase{"valueJunk", Reader::coordinate, COORD "2 2 1\n1 1 1.0x\n", 3, "unexpected text 'x'"},
        MalformedCase{"tooFew", Reader::coordinate, COORD "2 2 3\n1 1 1\n\n2 2 1\n", 5, "expected 3 entries, found 2"},
        MalformedCase{"tooMany", Reader::coordinate, COORD "2 2 1\n1 1 1\n2 2 2\n", 4,
                      "more entries than the size line declares"},
        MalformedCase{"hugeCount", Reader::coordinate, COORD "2 2 1000000000000000000\n1 1 1\n", 3,
                      "expected 1000000000000000000 entries, found 1"},
        MalformedCase{"hugeAsDense", Reader::asDense, COORD "3000000000 3000000000 1\n1 1 1\n", 2,
                      "3000000000-by-3000000000 is too large for a dense array"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Dense, MalformedFile,
    ::testing::Values(
        MalformedCase{"sizeExtra", Reader::dense, ARRAY "2 1 2\n1\n2\n", 2, "unexpected text '2'"},
        MalformedCase{"sizeMissing", Reader::dense, ARRAY "2\n", 2, "expected column count"},
        MalformedCase{"sizeNegative", Reader::dense, ARRAY "-1 2\n", 2, "negative size"},
        MalformedCase{"tooFew", Reader::dense, ARRAY "2 2\n1\n2\n3\n", 5, "too few values"},
        MalformedCase{"tooMany", Reader::dense, ARRAY "1 2\n1\n2\n3\n", 5, "more values than the size line declares"},
        MalformedCase{"twoPerLine", Reader::dense, ARRAY "2 1\n1 2\n", 3, "unexpected text '2'"},
        MalformedCase{"word", Reader::dense, ARRAY "1 1\nabc\n", 3, "expected a number"},
        MalformedCase{"huge", Reader::dense, ARRAY "100000000000 100000000000\n1\n", 2,
                      "100000000000-by-100000000000 is too large for a dense array"},
        MalformedCase{"productOverflow", Reader::asDense, ARRAY "4294967296 4294967297\n1\n", 2,
                      "4294967296-by-4294967297 is too large for a dense array"},
        MalformedCase{"symmetricNotSquare", Reader::dense, "%%MatrixMarket matrix array real symmetric\n2 1\n1\n2\n",
                      2, "symmetric matrix is not square"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MatrixMarketFiles, MissingFileIsNamed) {
    const std::string path = ::testing::TempDir() + "mmio_does_not_exist.mtx";
    try {
        mmio::readCoordinate(path);
        ADD_FAILURE() << "accepted";
    } catch (const mmio::Error& e) {
        EXPECT_EQ(std::string(e.what()), path + ": cannot open file");
    }
}

}  // namespace
