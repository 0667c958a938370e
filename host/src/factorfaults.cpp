#include "dorvhost/factorfaults.h"

#include <optional>

#include "factorfaults_internal.h"
#include "hxexception.h"

namespace dorvhost {
namespace {
// Armed for the factor objects the arming thread drives.
struct ArmedFault {
    FactorPhase phase;
    std::string identifier;
    std::int64_t info;
};
thread_local std::optional<ArmedFault> armed;
thread_local int shortAttempts = 0;
thread_local int shortError = 0;
thread_local int shortDetail = 0;
}  // namespace

void failNextFactorCall(FactorPhase phase, std::string identifier, std::int64_t info) {
    armed = ArmedFault{phase, std::move(identifier), info};
}

void shortenWorkspace(int attempts, int error, int detail) {
    shortAttempts = attempts;
    shortError = error;
    shortDetail = detail;
}

void clearFactorFaults() {
    armed.reset();
    shortAttempts = 0;
}

namespace detail {
void fireFactorFault(FactorPhase phase, MA57_RealLDLFactor& factor) {
    if (!armed || armed->phase != phase) return;
    ArmedFault fault = std::move(*armed);
    armed.reset();
    factor.INFO(1) = fault.info;
    throw IUserException(fault.identifier, "Injected failure of the factor object.");
}

int workspaceFault(int status, int infog2, int& detail) {
    detail = infog2;
    if (shortAttempts <= 0 || status < 0) return status;
    --shortAttempts;
    detail = shortDetail;
    return shortError;
}
}  // namespace detail
}  // namespace dorvhost
