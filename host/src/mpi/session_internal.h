// The parallel session's state and its two sides: rank 0 issuing each MUMPS
// job, the other ranks serving them.
#pragma once

#include <mpi.h>

#include <cstdint>

#include "mumps_call.h"

namespace dorvhost::mpi {

struct Session {
    bool started = false;    // MPI is up, by a ParallelSession or alone
    bool ended = false;      // MPI_Finalize was called
    bool serving = false;    // ranks > 0 wait for rank 0's jobs
    int rank = 0;
    int processes = 1;
    MPI_Comm commands = MPI_COMM_NULL;   // rank 0's jobs to the others
    MPI_Comm mumps = MPI_COMM_SELF;      // what instances are created on
};
Session& session();
// Starts MPI for a program without a ParallelSession: every process then
// factorises on its own (MPI_COMM_SELF), and MPI ends at exit.
void startAlone();

// One job for every rank: which instance (rank 0's address of it, a name the
// others map to their mirror), the job, and rank 0's controls, so that the
// mirrors run with the same settings (and stay silent with it).
struct Job {
    std::uint64_t instance = 0;
    MUMPS_INT job = 0;
    MUMPS_INT sym = 0;
    MUMPS_INT par = 0;
    MUMPS_INT icntl[sizeof(DMUMPS_STRUC_C::icntl) / sizeof(MUMPS_INT)] = {};
    double cntl[sizeof(DMUMPS_STRUC_C::cntl) / sizeof(double)] = {};
};
// The job that ends the service loop.
constexpr MUMPS_INT kLeave = -1000;

// Rank 0: sends a job to the others. Worker ranks: waits for the next one.
void broadcast(Job& job);
Job receive();
// The loop of ranks > 0: joins every job until rank 0 sends kLeave.
void serve();

// Ends the whole run (every rank) after a failure of MPI itself.
[[noreturn]] void fail(const char* what, int mpiError);

}  // namespace dorvhost::mpi
