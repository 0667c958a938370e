#include "profile.h"

#include <cstdio>
#include <string>

namespace dorvqpcli {
namespace {

// A gnuplot single-quoted string: a quote inside is doubled, so no file name
// or label can end the string and add commands of its own.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

}  // namespace

bool writeProfile(const std::vector<std::pair<std::string, std::string>>& curves, const std::string& png) {
    // A line break would end the quoted string and start a command.
    auto breaksLine = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
    bool unsafe = breaksLine(png);
    for (const auto& curve : curves) unsafe = unsafe || breaksLine(curve.first) || breaksLine(curve.second);
    if (unsafe) {
        std::fprintf(stderr, "dorvqp: a label or file name of the profile holds a line break\n");
        return false;
    }
    std::FILE* gp = popen("gnuplot", "w");
    if (!gp) {
        std::fprintf(stderr, "dorvqp: cannot run gnuplot for the profile\n");
        return false;
    }
    // Columns of the CSV: 9 time_s, 10 solved. Each solved problem adds 1/M at
    // its time, an unsolved one 0 (an undefined point would split the curve);
    // smooth cumulative sorts by time and sums.
    // The statistics come before any range is set: stats filters a single
    // column by the y range, which would drop every time above 1 s.
    std::fprintf(gp, "set datafile separator ','\n");
    for (std::size_t k = 0; k < curves.size(); ++k)
        std::fprintf(gp, "stats %s every ::1 using 9 nooutput name 'S%zu'\n", quoted(curves[k].second).c_str(), k);
    std::fprintf(gp,
                 "set terminal pngcairo size 900,600\n"
                 "set output %s\n"
                 "set logscale x\n"
                 "set xlabel 'time (s)'\nset ylabel 'fraction of problems solved'\n"
                 "set yrange [0:1]\nset key left top\nset grid\n",
                 quoted(png).c_str());
    // The time axis spans every curve's times with a margin; a single time
    // (or all equal) would otherwise leave gnuplot an empty log range.
    std::fprintf(gp, "lo = S0_min; hi = S0_max\n");
    for (std::size_t k = 1; k < curves.size(); ++k)
        std::fprintf(gp, "lo = S%zu_min < lo ? S%zu_min : lo; hi = S%zu_max > hi ? S%zu_max : hi\n", k, k, k, k);
    std::fprintf(gp, "lo = lo > 1e-4 ? lo : 1e-4; hi = hi > lo ? hi : lo\nset xrange [lo / 2 : hi * 2]\n");
    std::fprintf(gp, "plot ");
    for (std::size_t k = 0; k < curves.size(); ++k)
        std::fprintf(gp, "%s%s every ::1 using 9:($10 > 0 ? 1.0/S%zu_records : 0) smooth cumulative "
                     "with steps lw 2 title %s",
                     k ? ", " : "", quoted(curves[k].second).c_str(), k, quoted(curves[k].first).c_str());
    std::fprintf(gp, "\n");
    const int status = pclose(gp);
    if (status != 0) std::fprintf(stderr, "dorvqp: gnuplot failed writing %s\n", png.c_str());
    return status == 0;
}

}  // namespace dorvqpcli
