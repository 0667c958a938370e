// The clock, the time limit, the user's interrupt and the log of one solve:
// what every phase asks before it starts something long.
#pragma once

#include <chrono>
#include <optional>

#include "dorvqp/result.h"
#include "dorvqp/settings.h"

namespace dorvqp {

class RunControl {
public:
    explicit RunControl(const Settings& settings);

    double elapsed() const;
    // interrupted or time_limit when the solve must stop now (an interrupt,
    // once seen, stays).
    std::optional<Status> stopRequest() const;
    bool mustStop() const { return stopRequest().has_value(); }

    // A printf-style line for the log when its level is within the verbosity.
    void log(int level, const char* format, ...) const __attribute__((format(printf, 3, 4)));

private:
    const Settings& settings_;
    std::chrono::steady_clock::time_point start_;
    mutable bool interrupted_ = false;
};

}  // namespace dorvqp
