#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address + undefined-behaviour
# sanitizers, leak checking on) and runs every target from its seed corpus
# fuzz/corpus/<target>/. New inputs go to fuzz/corpus-work/<target>/ (not
# tracked); a crash, leak or sanitizer report stops the run, fails the script
# and leaves the input in build/fuzz/findings/.
# Usage: tools/scripts/fuzz.sh [seconds-per-target]          (default 30)
#        tools/scripts/fuzz.sh --runs N [parallel] [target...]
# --runs gives every target (or the named ones) N executions, split over fresh
# processes of at most DORV_FUZZ_CHUNK (25000) executions, `parallel` (default
# half the cores) at a time: the workspace pool only grows within a process
# (an entry reshaped smaller serves less later), so a long-lived process
# searches an ever longer pool and slows down.
set -euo pipefail
cd "$(dirname "$0")/../.."
DORV_WITH_EXTRAS=1 tools/scripts/install-deps.sh

runs=
seconds=${1:-30}
parallel=$(( ($(nproc) + 1) / 2 ))
wanted=()
if [ "${1:-}" = --runs ]; then
  runs=$2
  parallel=${3:-$parallel}
  wanted=("${@:4}")
fi
chunk=${DORV_FUZZ_CHUNK:-25000}
dir=build/fuzz
findings=$PWD/$dir/findings

CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDORV_BUILD_FUZZ=ON -DDORV_BUILD_TESTS=OFF -DDORV_BUILD_BENCH=OFF >/dev/null
# Only the targets: the tools and examples in the same tree are not fuzzed.
targets=()
for source in fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tools/scripts/lsan.supp:print_suppressions=0
export OPENBLAS_NUM_THREADS=1
mkdir -p "$findings"

# One process: target, log, limit flag, then the corpus directories.
run_one() {
  local target=$1 log=$2; shift 2
  "$target" "$@" -print_final_stats=1 -artifact_prefix="$findings/$(basename "$target")-" >"$log" 2>&1
}
export -f run_one
export findings

status=0
for target in "$dir"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  if [ ${#wanted[@]} -gt 0 ] && [[ " ${wanted[*]} " != *" $name "* ]]; then continue; fi
  work=fuzz/corpus-work/$name
  mkdir -p "$work"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  rm -f "$findings/$name".*log
  result=ok
  start=$SECONDS
  if [ -z "$runs" ]; then
    run_one "$target" "$findings/$name.log" -max_total_time="$seconds" "$work" "${seeds[@]}" || result=FAILED
  else
    processes=$(( (runs + chunk - 1) / chunk ))
    # Every process but the last runs a full chunk.
    for ((p = 1; p <= processes; ++p)); do
      n=$(( p < processes ? chunk : runs - (processes - 1) * chunk ))
      echo "$target $findings/$name.$p.log -runs=$n $work ${seeds[*]}"
    done | xargs -P "$parallel" -L 1 bash -c 'run_one "$@"' _ || result=FAILED
  fi
  if [ "$result" = FAILED ]; then
    status=1
    for log in "$findings/$name".*log; do
      grep -q -E '^==[0-9]+==ERROR|^finding:|SUMMARY:|deadly signal' "$log" && tail -n 40 "$log"
    done
  fi
  executed=$(cat "$findings/$name".*log | sed -n 's/^stat::number_of_executed_units: *//p' |
             awk '{s += $1} END {print s + 0}')
  echo "$name: $result, $executed executions in $((SECONDS - start)) s, corpus $(ls "$work" | wc -l) inputs"
done
exit $status
