// The factor object's side of the failure switch (factorfaults.h).
#pragma once

#include "dorvhost/factorfaults.h"
#include "hxlinalg.h"

namespace dorvhost::detail {
// Throws the armed fault if it is for this phase; otherwise returns.
void fireFactorFault(FactorPhase phase, MA57_RealLDLFactor& factor);
}  // namespace dorvhost::detail
