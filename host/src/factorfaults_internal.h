// The factor object's side of the failure switch (factorfaults.h).
#pragma once

#include "dorvhost/factorfaults.h"
#include "hxlinalg.h"

namespace dorvhost::detail {
// Throws the armed fault if it is for this phase; otherwise returns.
void fireFactorFault(FactorPhase phase, MA57_RealLDLFactor& factor);
// The status a factorisation attempt reports, and its INFOG(2) in detail:
// MUMPS's own, or the armed workspace shortage's.
int workspaceFault(int status, int infog2, int& detail);
}  // namespace dorvhost::detail
