// Load-time constants. They are dynamic initialisers of this shared object, so
// they are built when the loader maps the library (after the host it links,
// whose utGetRealMax they call) and the strings are destroyed at unload in
// reverse order. A Windows build would also switch off per-thread attach and
// detach notifications here; Linux sends a shared object no such
// notifications, so there is nothing to switch off.
#include "frame/constants.h"

#include "hxutil.h"

namespace dorv {
const std::string sparseLDLSolverName("Sparse MA57 LDL solver");
const std::string linearConstraintsType("Linear Constraints");
const double realMax = utGetRealMax();
const char* const unhandledErrorId = "dorv:dorvQelError:unhandledError";
}  // namespace dorv
