// dorv-demo DIR: loads the constraint matrix of a problem directory into a host
// array, prints it and the library's identification, and records its sizes.
#include <cstdio>
#include <cstring>
#include <exception>

#include "dorvhost/host.h"
#include "dorvutil/constraints.h"
#include "dorvutil/frame.h"
#include "hxarray.h"
#include "mmio.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dorv-demo PROBLEM_DIR\n");
        return 2;
    }
    try {
        // Declared first in the block, so it is destroyed after everything else made there, also
        // when an exception leaves it.
        dorvhost::HostScope call;
        std::printf("dorvutil %s, built %s\n", dorvutil_version, dorvutil_build_date);
        mmio::Dense A = mmio::readAsDense(std::string(argv[1]) + "/A.mtx");
        hxArray* array = hxCreateNumericMatrix_730(static_cast<hxSize>(A.rows),
                                                   static_cast<hxSize>(A.cols), hxDOUBLE_CLASS, hxREAL);
        // A raw copy with no reordering: A.value must already hold rows times cols doubles in the
        // host array's element order.
        std::memcpy(hxGetPr(array), A.value.data(), A.value.size() * sizeof(double));
        hxArrayPrint("A", array);
        // Each column counts as a variable and each row as an inequality; both are recorded before
        // printConstrInfo runs.
        OPTsizes::setnVar(static_cast<std::uint64_t>(A.cols));
        OPTsizes::setmIneq(static_cast<std::uint64_t>(A.rows));
        OPTsizes::printConstrInfo();
    } catch (const dorvhost::HostError& e) {
        // Host errors exit with 1, other exceptions with 2, the same as wrong usage.
        std::fprintf(stderr, "error %s: %s\n", e.identifier().c_str(), e.text().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 2;
    }
    return 0;
}
