#include "run_control.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace dorvqp {

RunControl::RunControl(const Settings& settings) : settings_(settings), start_(std::chrono::steady_clock::now()) {}

double RunControl::elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::optional<Status> RunControl::stopRequest() const {
    if (!interrupted_ && settings_.interrupt && settings_.interrupt()) interrupted_ = true;
    if (interrupted_) return Status::interrupted;
    if (settings_.timeLimit > 0.0 && elapsed() > settings_.timeLimit) return Status::time_limit;
    return std::nullopt;
}

void RunControl::log(int level, const char* format, ...) const {
    if (!settings_.log || level > settings_.verbosity) return;
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    settings_.log(std::string(buffer));
}

}  // namespace dorvqp
