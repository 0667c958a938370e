#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite: the normal
# build, the address + undefined-behaviour + leak sanitizer build, a short
# libFuzzer run of every fuzz target (tools/scripts/fuzz.sh), then the factor
# object on MPI MUMPS (build/mpi, its tests under mpirun only). Any failing
# test and any sanitizer report fails the script. The Python module's tests run
# in the normal build (the sanitizer build leaves the module out).
# --tsan-only (not part of the whole run: a build of its own) runs the tests
# of threads under ThreadSanitizer (build/tsan).
# Usage: tools/scripts/run-tests.sh [--normal-only|--sanitize-only|--fuzz-only|--mpi-only|--tsan-only]
set -euo pipefail
cd "$(dirname "$0")/../.."
# The extras too: the fuzz stage needs clang, the peer tests Ipopt.
DORV_WITH_EXTRAS=1 tools/scripts/install-deps.sh

jobs=$(nproc)
mode=${1:-all}

run_suite() {   # build-dir, extra cmake flags...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DDORV_BUILD_BENCH=OFF -DDORV_PYTHON=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
}

if [ "$mode" = all ] || [ "$mode" = --normal-only ]; then
  echo "== normal build"
  run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
if [ "$mode" = all ] || [ "$mode" = --sanitize-only ]; then
  echo "== sanitizer build (address, undefined, leak)"
  # A report aborts the test process, so ctest counts it as a failure.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/tools/scripts/lsan.supp:print_suppressions=0
  run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DDORV_SANITIZE=ON
fi
if [ "$mode" = --tsan-only ]; then
  echo "== ThreadSanitizer build (the tests of threads)"
  export TSAN_OPTIONS=halt_on_error=1 OPENBLAS_NUM_THREADS=1
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDORV_BUILD_BENCH=OFF -DDORV_SANITIZE=thread >/dev/null
  cmake --build build/tsan -j "$jobs" --target test_host test_matrix test_registry test_dorvqp
  build/tsan/tests/test_host --gtest_filter='HostThreads*'
  build/tsan/tests/test_matrix --gtest_filter='MatrixThreads.*'
  build/tsan/tests/test_registry --gtest_filter='OPTsizes.EachThreadHasItsOwnRegistry'
  build/tsan/tests/dorvqp/test_dorvqp --gtest_filter='ParallelSolves.*:Solver.Cancel*'
fi
if [ "$mode" = all ] || [ "$mode" = --fuzz-only ]; then
  echo "== fuzz targets"
  tools/scripts/fuzz.sh "${DORV_FUZZ_SECONDS:-30}"
fi
if [ "$mode" = all ] || [ "$mode" = --mpi-only ]; then
  echo "== MPI build (mpirun -np 2 and 4)"
  # dorvqp under mpirun is compared with the normal build's when it is there.
  reference=$PWD/build/release/apps/dorvqp/dorvqp
  [ -x "$reference" ] || reference=
  cmake -S . -B build/mpi -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORV_BUILD_BENCH=OFF \
    -DDORV_MPI=ON -DDORV_SEQUENTIAL_DORVQP="$reference" >/dev/null
  cmake --build build/mpi -j "$jobs" --target test_solvers_mpi kkt-factor dorvqp_cli
  ctest --test-dir build/mpi -L mpi --output-on-failure --timeout 600
fi
