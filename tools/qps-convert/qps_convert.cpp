// qps-convert PROBLEM OUT.qps
//
// Reads any problem dorvqp reads (a problem directory, or an MPS/QPS file)
// and writes it as a free-layout QPS file that dorvqp reads back to the same
// problem. Exit 0 on success, 2 with a message on bad input or a failed
// write.
#include <cstdio>
#include <string>

#include "dorvqp/io.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qps-convert PROBLEM OUT.qps\n");
        return 2;
    }
    try {
        dorvqp::writeQps(argv[2], dorvqp::readProblem(argv[1]));
    } catch (const dorvqp::BadInput& e) {
        std::fprintf(stderr, "qps-convert: %s\n", e.what());
        return 2;
    }
    return 0;
}
