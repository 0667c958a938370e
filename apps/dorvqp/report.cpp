#include "report.h"

#include <cmath>
#include <cstdio>

namespace dorvqpcli {

std::string number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

std::string measure(double value) { return std::isnan(value) ? "unknown" : number(value); }

std::string finalLine(const dorvqp::Result& r) {
    return std::string("status=") + dorvqp::statusName(r.status) + " obj=" + measure(r.objective) +
           " iters=" + std::to_string(r.iterations) + " time_s=" + number(r.seconds) +
           " pres=" + measure(r.primalResidual) + " dres=" + measure(r.dualResidual) + " gap=" + measure(r.gap);
}

}  // namespace dorvqpcli
