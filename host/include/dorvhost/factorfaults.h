// Failure switch of the stand-in host's factor object, for protocol tests:
// the next call of the armed phase, on any MA57_RealLDLFactor driven by the
// thread that armed it, throws an IUserException with the given identifier
// instead of doing its work. The switch disarms itself when it fires.
#pragma once

#include <cstdint>
#include <string>

namespace dorvhost {

enum class FactorPhase { analysis, numericFactorization, solve };

// For a solve, INFO(1) is set to info first (the host reports the error flag
// there). A failed analysis or factorisation leaves the object without factors,
// as a real failure does.
void failNextFactorCall(FactorPhase phase, std::string identifier, std::int64_t info = -1);

// The next `attempts` factorisation attempts inside numeric factorisations
// report `error` with INFO(2) = detail after MUMPS ran (by default too little
// workspace, -9, without a count of the entries missing), so that the
// object's retry loop, with its enlarged workspace, runs for real.
void shortenWorkspace(int attempts, int error = -9, int detail = 0);

// Disarms both switches.
void clearFactorFaults();

}  // namespace dorvhost
