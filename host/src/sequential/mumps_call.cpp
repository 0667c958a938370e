// The sequential build: one process, MUMPS's stand-in communicator, and a
// session with nothing to start.
#include "dorvhost/parallel_session.h"
#include "mumps_call.h"

namespace ma57 {

MUMPS_INT mumpsCommunicator() {
    constexpr MUMPS_INT kSequentialCommunicator = -987654;
    return kSequentialCommunicator;
}

void runMumps(DmumpsEntry entry, DMUMPS_STRUC_C& id) { entry(&id); }

bool mayLoadMumpsCopies() { return true; }

}  // namespace ma57

namespace dorvhost {

ParallelSession::ParallelSession(int&, char**&) {}
ParallelSession::~ParallelSession() = default;

}  // namespace dorvhost
