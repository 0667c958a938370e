// Starting and ending MPI for the factor objects, and ending the whole run
// when one of its processes fails.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "dorvhost/parallel_session.h"
#include "session_internal.h"

namespace dorvhost::mpi {
namespace {

void finish() {
    Session& s = session();
    if (s.commands != MPI_COMM_NULL) MPI_Comm_free(&s.commands);
    if (s.mumps != MPI_COMM_SELF) MPI_Comm_free(&s.mumps);
    s.mumps = MPI_COMM_SELF;
    s.serving = false;
    s.ended = true;
    int finalized = 0;
    MPI_Finalized(&finalized);
    if (!finalized) MPI_Finalize();
}

// mpirun ends the run with SIGTERM when a process of it dies or fails; rank 0
// says so before it goes (only async-signal-safe calls here).
extern "C" void onTerminate(int) {
    static const char text[] =
        "dorvhost: the parallel run was ended: one of its processes failed or was killed\n";
    ssize_t ignored = write(STDERR_FILENO, text, sizeof text - 1);
    (void)ignored;
    _exit(EXIT_FAILURE);
}

}  // namespace

Session& session() {
    static Session s;
    return s;
}

void startAlone() {
    Session& s = session();
    int initialized = 0;
    MPI_Initialized(&initialized);
    if (!initialized) {
        MPI_Init(nullptr, nullptr);
        std::atexit(finish);
    }
    s.started = true;
}

void fail(const char* what, int mpiError) {
    char text[MPI_MAX_ERROR_STRING] = "";
    int length = 0;
    if (mpiError != MPI_SUCCESS) MPI_Error_string(mpiError, text, &length);
    std::fprintf(stderr, "dorvhost: rank %d: %s failed%s%s; ending every process of the run\n",
                 session().rank, what, length > 0 ? ": " : "", text);
    std::fflush(stderr);
    int finalized = 0;
    MPI_Finalized(&finalized);
    if (!finalized) MPI_Abort(MPI_COMM_WORLD, EXIT_FAILURE);
    std::_Exit(EXIT_FAILURE);
}

}  // namespace dorvhost::mpi

namespace dorvhost {

ParallelSession::ParallelSession(int& argc, char**& argv) {
    mpi::Session& s = mpi::session();
    int initialized = 0;
    MPI_Initialized(&initialized);
    if (!initialized) MPI_Init(&argc, &argv);
    MPI_Comm_rank(MPI_COMM_WORLD, &s.rank);
    MPI_Comm_size(MPI_COMM_WORLD, &s.processes);
    // Failures of the job broadcasts come back as codes, for a clear message.
    MPI_Comm_dup(MPI_COMM_WORLD, &s.commands);
    MPI_Comm_set_errhandler(s.commands, MPI_ERRORS_RETURN);
    MPI_Comm_dup(MPI_COMM_WORLD, &s.mumps);
    s.started = true;
    s.serving = s.processes > 1;
    processes_ = s.processes;
    if (s.rank > 0) {
        mpi::serve();
        mpi::finish();
        std::exit(EXIT_SUCCESS);
    }
    std::signal(SIGTERM, mpi::onTerminate);
}

ParallelSession::~ParallelSession() {
    mpi::Session& s = mpi::session();
    if (s.serving) {
        mpi::Job leave;
        leave.job = mpi::kLeave;
        mpi::broadcast(leave);
    }
    mpi::finish();
}

}  // namespace dorvhost
