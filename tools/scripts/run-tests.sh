#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite: the normal
# build, then the address + undefined-behaviour + leak sanitizer build.
# Usage: tools/scripts/run-tests.sh [--normal-only|--sanitize-only]
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/scripts/install-deps.sh

jobs=$(nproc)
mode=${1:-all}

run_suite() {   # build-dir, extra cmake flags...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DDORV_BUILD_BENCH=OFF "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
}

if [ "$mode" != --sanitize-only ]; then
  echo "== normal build"
  run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
if [ "$mode" != --normal-only ]; then
  echo "== sanitizer build (address, undefined, leak)"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/tools/scripts/lsan.supp:print_suppressions=0
  run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DDORV_SANITIZE=ON
fi
