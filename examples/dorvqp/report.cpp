#include "report.h"

namespace dorvqp {

std::string number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

std::string finalLine(const Result& r) {
    return std::string("status=") + statusName(r.status) + " obj=" + number(r.objective) +
           " iters=" + std::to_string(r.iterations) + " time_s=" + number(r.seconds) +
           " pres=" + number(r.primalResidual) + " dres=" + number(r.dualResidual) +
           " gap=" + number(r.gap);
}

}  // namespace dorvqp
