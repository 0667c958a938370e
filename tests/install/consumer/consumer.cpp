// Uses the installed headers and libraries: the library, the host declarations
// and the host's error type. Exits 0 only if every call behaves.
#include <cstdio>
#include <string>

#include "dorvhost/host.h"
#include "dorvutil.h"

int main() {
    OPTsizes::setnVar(3);
    if (OPTsizes::getnVar() != 3) return 1;
    try {
        dorvAssert(false, "consumer check");
        return 1;
    } catch (const dorvhost::HostError& error) {
        if (error.text() != "consumer check") return 1;
    }
    std::printf("\ndorvutil %s (%s)\n", dorvutil_version, dorvutil_build_date);
    return 0;
}
