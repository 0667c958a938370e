#include "report.h"

#include <cstdio>

namespace dorvqpcli {

std::string number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

std::string finalLine(const dorvqp::Result& r) {
    return std::string("status=") + dorvqp::statusName(r.status) + " obj=" + number(r.objective) +
           " iters=" + std::to_string(r.iterations) + " time_s=" + number(r.seconds) +
           " pres=" + number(r.primalResidual) + " dres=" + number(r.dualResidual) + " gap=" + number(r.gap);
}

}  // namespace dorvqpcli
