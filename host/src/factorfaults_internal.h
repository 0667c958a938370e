// The factor object's side of the failure switch (factorfaults.h).
#pragma once

#include "dorvhost/factorfaults.h"
#include "hxlinalg.h"

namespace dorvhost::detail {
// Throws the armed fault if it is for this phase; otherwise returns.
void fireFactorFault(FactorPhase phase, MA57_RealLDLFactor& factor);
// The status a factorisation attempt reports: MUMPS's own, or -9 while a
// workspace shortage is armed.
int workspaceFault(int status);
}  // namespace dorvhost::detail
