// The collective MUMPS calls of a parallel session: rank 0 broadcasts each job
// of its instances just before it runs it, the other ranks mirror every
// instance and run the same job. Matrix, right-hand sides and solutions stay
// centralised on rank 0 (MUMPS's defaults), so a mirror needs only the job and
// the controls.
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "session_internal.h"

namespace dorvhost::mpi {
namespace {
constexpr MUMPS_INT kJobInit = -1;
constexpr MUMPS_INT kJobEnd = -2;
constexpr MUMPS_INT kJobAnalyse = 1;
// MUMPS chooses between parallel analysis (with PT-Scotch or ParMETIS, where
// it was built with one) and the sequential one on rank 0 with the ordering
// asked for; INFOG(32) says which it did. Debian's build has neither library,
// and asking for the parallel analysis outright (2) ends the process: MUMPS
// 5.5 writes its warning to the unit ICNTL(1) = -1 that keeps it silent.
constexpr MUMPS_INT kAutomaticAnalysis = 0;
constexpr MUMPS_INT kAutomaticParallelOrdering = 0;
// The root front is factorised without ScaLAPACK: ScaLAPACK's LU of it counts
// no negative pivots, and the inertia (INFOG(12)) would leave them out
// (CVXQP3_L's KKT matrix on 2 processes: 17408 negative eigenvalues of 17500).
constexpr MUMPS_INT kRootWithoutScalapack = 1;
// Waiting ranks look for rank 0's next job this often instead of spinning in
// MPI (rank 0 may spend long between jobs, and the run's cores are shared).
constexpr auto kPollInterval = std::chrono::microseconds(100);

template <std::size_t N, typename T>
void copyInto(T (&to)[N], const T (&from)[N]) {
    std::copy(from, from + N, to);
}
}  // namespace

void broadcast(Job& job) {
    MPI_Request request;
    int status = MPI_Ibcast(&job, sizeof job, MPI_BYTE, 0, session().commands, &request);
    if (status == MPI_SUCCESS) status = MPI_Wait(&request, MPI_STATUS_IGNORE);
    if (status != MPI_SUCCESS) fail("sending a MUMPS job to the other processes", status);
}

Job receive() {
    Job job;
    MPI_Request request;
    int status = MPI_Ibcast(&job, sizeof job, MPI_BYTE, 0, session().commands, &request);
    int done = 0;
    while (status == MPI_SUCCESS && !done) {
        status = MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (!done) std::this_thread::sleep_for(kPollInterval);
    }
    if (status != MPI_SUCCESS) fail("waiting for rank 0's next MUMPS job", status);
    return job;
}

void serve() {
    std::map<std::uint64_t, std::unique_ptr<DMUMPS_STRUC_C>> mirrors;
    for (Job job = receive(); job.job != kLeave; job = receive()) {
        auto& mirror = mirrors[job.instance];
        if (!mirror) mirror = std::make_unique<DMUMPS_STRUC_C>();
        DMUMPS_STRUC_C& id = *mirror;
        if (job.job == kJobInit) {
            id = DMUMPS_STRUC_C();
            id.comm_fortran = MPI_Comm_c2f(session().mumps);
            id.sym = job.sym;
            id.par = job.par;
        } else {
            copyInto(id.icntl, job.icntl);
            copyInto(id.cntl, job.cntl);
        }
        id.job = job.job;
        dmumps_c(&id);
        if (job.job == kJobEnd) mirrors.erase(job.instance);
    }
}

}  // namespace dorvhost::mpi

namespace ma57 {

MUMPS_INT mumpsCommunicator() {
    dorvhost::mpi::Session& s = dorvhost::mpi::session();
    if (!s.started) dorvhost::mpi::startAlone();
    return MPI_Comm_c2f(s.mumps);
}

void runMumps(DmumpsEntry entry, DMUMPS_STRUC_C& id) {
    using namespace dorvhost::mpi;
    Session& s = session();
    if (s.ended) {
        // An instance that outlives the session: its memory goes with the process.
        if (id.job == kJobEnd) return;
        fail("running MUMPS after the parallel session ended", MPI_SUCCESS);
    }
    if (s.serving) {
        id.icntl[13 - 1] = kRootWithoutScalapack;
        if (id.job == kJobAnalyse) {
            id.icntl[28 - 1] = kAutomaticAnalysis;
            id.icntl[29 - 1] = kAutomaticParallelOrdering;
        }
        Job job;
        job.instance = reinterpret_cast<std::uintptr_t>(&id);
        job.job = id.job;
        job.sym = id.sym;
        job.par = id.par;
        copyInto(job.icntl, id.icntl);
        copyInto(job.cntl, id.cntl);
        broadcast(job);
    }
    entry(&id);
}

bool mayLoadMumpsCopies() { return false; }

}  // namespace ma57
