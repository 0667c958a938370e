#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on a problem the
# project ships in data/.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORV_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
build/release/examples/demo/dorv-demo data/qp/HS21
