#!/usr/bin/env bash
# Installs what is missing, builds the QP solver dorvqp, and runs it on a
# problem the project ships in data/qp (so it needs nothing outside the tree).
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORV_BUILD_TESTS=OFF -DDORV_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --target dorvqp_cli -j "$(nproc)"
build/release/apps/dorvqp/dorvqp data/qp/HS21
