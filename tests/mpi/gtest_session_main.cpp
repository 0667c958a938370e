// A test program's main under mpirun: rank 0 runs the tests, the other ranks
// serve its factor objects.
#include <gtest/gtest.h>

#include "dorvhost/parallel_session.h"

int main(int argc, char** argv) {
    dorvhost::ParallelSession session(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
