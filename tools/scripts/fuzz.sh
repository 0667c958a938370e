#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address + undefined-behaviour
# sanitizers, leak checking on) and runs every target from its seed corpus
# fuzz/corpus/<target>/. New inputs go to fuzz/corpus-work/<target>/ (not
# tracked); a crash, leak or sanitizer report stops the run, fails the script
# and leaves the input in build/fuzz/findings/.
# Usage: tools/scripts/fuzz.sh [seconds-per-target]     (default 30)
#        tools/scripts/fuzz.sh --runs N                  (N executions per target)
set -euo pipefail
cd "$(dirname "$0")/../.."
DORV_WITH_EXTRAS=1 tools/scripts/install-deps.sh

if [ "${1:-}" = --runs ]; then
  limit=(-runs="$2")
else
  limit=(-max_total_time="${1:-30}")
fi
dir=build/fuzz
findings=$dir/findings

CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDORV_BUILD_FUZZ=ON -DDORV_BUILD_TESTS=OFF -DDORV_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tools/scripts/lsan.supp:print_suppressions=0
export OPENBLAS_NUM_THREADS=1
mkdir -p "$findings"

status=0
for target in "$dir"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work=fuzz/corpus-work/$name
  mkdir -p "$work"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  log=$findings/$name.log
  if "$target" "${limit[@]}" -print_final_stats=1 -artifact_prefix="$findings/$name-" \
      "$work" "${seeds[@]}" >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    status=1
    tail -n 40 "$log"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  seconds=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  echo "$name: $result, ${runs:-?} executions in ${seconds:-?} s, corpus $(ls "$work" | wc -l) inputs"
done
exit $status
