// One sequential MUMPS instance in symmetric general mode, silent.
#include "ma57_internal.h"

namespace ma57 {
namespace {
constexpr MUMPS_INT kSequentialCommunicator = -987654;
constexpr MUMPS_INT kSymmetricGeneral = 2;
constexpr int kJobInit = -1;
constexpr int kJobEnd = -2;
}  // namespace

MumpsInstance::MumpsInstance() : id_() {
    id_.comm_fortran = kSequentialCommunicator;
    id_.par = 1;
    id_.sym = kSymmetricGeneral;
    run(kJobInit);
    icntl(1) = -1;   // errors
    icntl(2) = -1;   // diagnostics
    icntl(3) = -1;   // global information
    icntl(4) = 0;    // verbosity
    icntl(24) = 1;   // null pivots are detected, not fatal: singular matrices factor
}

MumpsInstance::~MumpsInstance() {
    id_.job = kJobEnd;
    dmumps_c(&id_);
}

int MumpsInstance::run(int job) {
    id_.job = job;
    dmumps_c(&id_);
    return infog(1);
}

}  // namespace ma57
