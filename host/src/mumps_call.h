// How a MUMPS instance reaches the processes it runs on: the sequential
// library's stand-in communicator, or the parallel session's (mpi/).
#pragma once

#include <dmumps_c.h>

namespace ma57 {

using DmumpsEntry = void (*)(DMUMPS_STRUC_C*);

// The Fortran communicator to create an instance on.
MUMPS_INT mumpsCommunicator();

// Runs id.job through `entry` (a copy's dmumps_c): on this process alone,
// or, in a parallel session, on every process of it (the others mirror the
// instance and join the call).
void runMumps(DmumpsEntry entry, DMUMPS_STRUC_C& id);

// Whether more copies of MUMPS may be loaded beside the linked one
// (mumps_copies.h): not in a parallel session, whose other processes mirror
// the linked one's jobs.
bool mayLoadMumpsCopies();

}  // namespace ma57
