// How a MUMPS instance reaches the processes it runs on: the sequential
// library's stand-in communicator, or the parallel session's (mpi/).
#pragma once

#include <dmumps_c.h>

namespace ma57 {

// The Fortran communicator to create an instance on.
MUMPS_INT mumpsCommunicator();

// Runs id.job: on this process alone, or, in a parallel session, on every
// process of it (the others mirror the instance and join the call).
void runMumps(DMUMPS_STRUC_C& id);

}  // namespace ma57
