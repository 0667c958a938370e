#include <omp.h>

#include <cstdlib>

#include "dorvhost/host.h"

namespace dorvhost {

void useOneOpenMpThread() {
    const char* threads = std::getenv("OMP_NUM_THREADS");
    if (std::getenv("OMP_THREAD_LIMIT") || (threads && std::atoi(threads) > 1)) return;
    omp_set_max_active_levels(0);
}

}  // namespace dorvhost
