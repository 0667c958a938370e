// The Matrix Market reader on arbitrary file contents: it either refuses the
// file with mmio::Error naming the file and a line, or returns a matrix whose
// sizes and indices agree. readAsDense must agree with the reader of the
// file's own format, and a coordinate file converts with tripletToCCS.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "dorvhost/host.h"
#include "dorvutil/sparse.h"
#include "hxarray.h"
#include "mmio.h"
#include "fuzz_support.h"

namespace {

// The input as a file the reader can open by name, without touching the disk.
const std::string& inputFile(const std::uint8_t* data, std::size_t size) {
    static const int fd = memfd_create("mmio-fuzz", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    DORV_CHECK(fd >= 0 && ftruncate(fd, 0) == 0);
    DORV_CHECK(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    return path;
}

bool refusedProperly(const mmio::Error& e, const std::string& path) {
    const std::string text = e.what();
    return text.compare(0, path.size() + 1, path + ":") == 0;
}

void checkCoordinate(const mmio::Coordinate& c, const std::string& path) {
    DORV_CHECK(c.rows >= 0 && c.cols >= 0);
    DORV_CHECK(c.row.size() == c.value.size() && c.col.size() == c.value.size());
    for (std::size_t k = 0; k < c.value.size(); ++k)
        DORV_CHECK(c.row[k] >= 0 && c.row[k] < c.rows && c.col[k] >= 0 && c.col[k] < c.cols);

    mmio::Coordinate full = c.symmetric ? mmio::expandSymmetric(c) : c;
    mmio::sortColumnMajor(full);
    if (c.cols <= (1 << 16)) {
        hxArray* a = tripletToCCS(full.row.data(), full.col.data(), full.value.data(), full.value.size(),
                                  static_cast<std::uint64_t>(full.cols), static_cast<std::uint64_t>(full.rows), true);
        DORV_CHECK(hxGetJc(a)[full.cols] == static_cast<hxIndex>(full.value.size()));
        hxDestroyArray(a);
    }
    // Dense only for small matrices: the size line alone may ask for 2 GiB.
    if (static_cast<double>(c.rows) * static_cast<double>(c.cols) <= 1e5) {
        mmio::Dense d = mmio::readAsDense(path);
        DORV_CHECK(d.rows == c.rows && d.cols == c.cols);
        DORV_CHECK(d.value.size() == static_cast<std::size_t>(c.rows * c.cols));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = inputFile(data, size);
    try {
        checkCoordinate(mmio::readCoordinate(path), path);
    } catch (const mmio::Error& e) {
        DORV_CHECK(refusedProperly(e, path));
    }
    try {
        mmio::Dense d = mmio::readDense(path);
        DORV_CHECK(d.rows >= 0 && d.cols >= 0 && d.value.size() == static_cast<std::size_t>(d.rows * d.cols));
        mmio::Dense again = mmio::readAsDense(path);
        DORV_CHECK(again.rows == d.rows && again.cols == d.cols);
        DORV_CHECK(again.value.empty() ||
              std::memcmp(again.value.data(), d.value.data(), d.value.size() * sizeof(double)) == 0);
    } catch (const mmio::Error& e) {
        DORV_CHECK(refusedProperly(e, path));
    }
    return 0;
}
