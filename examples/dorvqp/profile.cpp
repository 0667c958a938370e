#include "profile.h"

#include <cstdio>

namespace dorvqp {

bool writeProfile(const std::vector<std::pair<std::string, std::string>>& curves, const std::string& png) {
    std::FILE* gp = popen("gnuplot", "w");
    if (!gp) {
        std::fprintf(stderr, "dorvqp: cannot run gnuplot for the profile\n");
        return false;
    }
    // Columns of the CSV: 9 time_s, 10 solved. Each solved problem adds 1/M at
    // its time; smooth cumulative sorts by time and sums.
    std::fprintf(gp,
                 "set terminal pngcairo size 900,600\n"
                 "set output '%s'\n"
                 "set datafile separator ','\n"
                 "set logscale x\n"
                 "set xlabel 'time (s)'\nset ylabel 'fraction of problems solved'\n"
                 "set yrange [0:1]\nset key left top\nset grid\n",
                 png.c_str());
    for (std::size_t k = 0; k < curves.size(); ++k)
        std::fprintf(gp, "stats '%s' every ::1 using 9 nooutput name 'S%zu'\n", curves[k].second.c_str(), k);
    // The time axis spans every curve's times with a margin; a single time
    // (or all equal) would otherwise leave gnuplot an empty log range.
    std::fprintf(gp, "lo = S0_min; hi = S0_max\n");
    for (std::size_t k = 1; k < curves.size(); ++k)
        std::fprintf(gp, "lo = S%zu_min < lo ? S%zu_min : lo; hi = S%zu_max > hi ? S%zu_max : hi\n", k, k, k, k);
    std::fprintf(gp, "lo = lo > 1e-4 ? lo : 1e-4; hi = hi > lo ? hi : lo\nset xrange [lo / 2 : hi * 2]\n");
    std::fprintf(gp, "plot ");
    for (std::size_t k = 0; k < curves.size(); ++k)
        std::fprintf(gp, "%s'%s' every ::1 using ($10 > 0 ? $9 : 1/0):(1.0/S%zu_records) smooth cumulative "
                     "with steps lw 2 title '%s'",
                     k ? ", " : "", curves[k].second.c_str(), k, curves[k].first.c_str());
    std::fprintf(gp, "\n");
    const int status = pclose(gp);
    if (status != 0) std::fprintf(stderr, "dorvqp: gnuplot failed writing %s\n", png.c_str());
    return status == 0;
}

}  // namespace dorvqp
