// Copies of MUMPS, so that instances on different threads can run their jobs
// at the same time.
//
// MUMPS keeps what a job is doing in its Fortran modules as well as in the
// instance (load balancing, block low-rank statistics, communication
// buffers): plain globals of the loaded library, which two jobs at once
// would share. So the jobs of one copy take turns. The linked library is the
// first copy; the sequential build loads more as threads factorise at the
// same time (each with dlmopen in a namespace of its own, with its own
// Scotch, BLAS and Fortran runtime), up to kMaxMumpsCopies and as many as
// the dynamic loader allows (its static TLS block: 11 namespaces on glibc
// 2.36). Past that, instances share copies and their jobs wait for each
// other.
#pragma once

#include <dmumps_c.h>

namespace ma57 {

constexpr int kMaxMumpsCopies = 8;

class MumpsCopy;

// The copy a new instance runs on for its whole life: the calling thread's,
// while it has instances there (the candidates of one choice of ordering
// stay together); else an idle one (no instances), the thread's own first;
// else a newly loaded one; else the one with the fewest instances.
MumpsCopy& copyForNewInstance();
// The instance's end job has run.
void instanceEnded(MumpsCopy& copy);

// Runs id.job on the copy, after the copy's other jobs. With seedScotch,
// first reseeds that copy's Scotch, in the same turn (see
// ma57_ordering.cpp). On a copy whose job lock another thread held when
// the process forked, in the child, a job fails with INFOG(1) =
// kLostCopyError (the copy's modules may be in the middle of that job) and
// the end job does nothing.
void runOn(MumpsCopy& copy, DMUMPS_STRUC_C& id, bool seedScotch);

// Not a MUMPS error code.
constexpr int kLostCopyError = -1001;

// How many copies are loaded (for tests).
int mumpsCopiesLoaded();

}  // namespace ma57
