#!/usr/bin/env bash
# Line coverage of src/: builds with DORV_COVERAGE, runs the whole test suite,
# and prints a gcovr summary per file (an HTML report goes beside the build).
# Usage: tools/scripts/coverage.sh [build-dir]   (default build/coverage)
set -euo pipefail
cd "$(dirname "$0")/../.."
DORV_WITH_EXTRAS=1 tools/scripts/install-deps.sh

dir=${1:-build/coverage}
jobs=$(nproc)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDORV_COVERAGE=ON -DDORV_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$jobs"
# Counts from an earlier run would add up with this one.
find "$dir" -name '*.gcda' -delete
ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600

gcovr --root . --object-directory "$dir" --filter 'src/' \
  --exclude-unreachable-branches --print-summary \
  --html-details "$dir/coverage.html" --txt - 
echo "HTML report: $dir/coverage.html"
