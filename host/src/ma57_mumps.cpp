// One MUMPS instance in symmetric general mode, silent, on the processes of
// the run (mumps_call.h).
#include "ma57_internal.h"
#include "mumps_call.h"
#include "mumps_copies.h"

namespace ma57 {
namespace {
constexpr MUMPS_INT kSymmetricGeneral = 2;
constexpr int kJobInit = -1;
constexpr int kJobEnd = -2;
// A pivot is null below this fraction of the (scaled) matrix's norm. MUMPS's
// own default is so small that whether the one dependent row of QSHELL-ipm
// shows up depends on the ordering; from 1e-12 to 1e-8 every ordering finds
// the null pivots of the KKT set, and a genuine pivot of a full-rank one
// first falls below at 1e-6.
constexpr double kNullPivotThreshold = 1.0e-10;
// A null pivot is fixed at this multiple of the matrix's norm, so that the
// solution's component along it is zero to 1e-20 and a b outside the range
// adds nothing to x. (MUMPS's own fixing, a pivot of one in the scaled
// matrix, gives that component the size of b, and refinement, whose
// backward error falls as x grows, grew it further.)
constexpr double kNullPivotFixation = 1.0e20;
}  // namespace

MumpsInstance::MumpsInstance() : copy_(copyForNewInstance()), id_() {
    id_.comm_fortran = mumpsCommunicator();
    id_.par = 1;
    id_.sym = kSymmetricGeneral;
    try {
        run(kJobInit);
    } catch (...) {
        instanceEnded(copy_);
        throw;
    }
    icntl(1) = -1;   // errors
    icntl(2) = -1;   // diagnostics
    icntl(3) = -1;   // global information
    icntl(4) = 0;    // verbosity
    icntl(24) = 1;   // null pivots are detected, not fatal: singular matrices factor
    cntl(3) = kNullPivotThreshold;
    cntl(5) = kNullPivotFixation;
}

MumpsInstance::~MumpsInstance() {
    id_.job = kJobEnd;
    runOn(copy_, id_, false);
    instanceEnded(copy_);
}

int MumpsInstance::run(int job, bool reproducibleScotch) {
    id_.job = job;
    runOn(copy_, id_, reproducibleScotch);
    return infog(1);
}

}  // namespace ma57
