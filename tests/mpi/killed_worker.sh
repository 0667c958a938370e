#!/usr/bin/env bash
# killed_worker.sh MPIRUN KKT_FACTOR MATRIX
# Runs kkt-factor on 3 processes (MPIRUN: the launcher and its options,
# separated by ';'), repeating the factorisation of MATRIX, and kills rank 1
# while it serves rank 0. The run must end within 60 s (not hang), with a
# non-zero exit, rank 0's message on standard error, and no rank left.
set -uo pipefail
IFS=';' read -r -a mpirun <<< "$1"
tool=$2
matrix=$3
log=$(mktemp)
trap 'rm -f "$log"' EXIT

timeout 60 "${mpirun[@]}" 3 "$tool" "$matrix" --reps 1000 >"$log" 2>&1 &
runner=$!

rank_pids() {   # every process of the run, with its rank
    for p in $(pgrep -f -- "$tool $matrix"); do
        r=$(tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | sed -n 's/^OMPI_COMM_WORLD_RANK=//p')
        [ -n "$r" ] && echo "$p $r"
    done
}
ranks=""
for _ in $(seq 100); do
    ranks=$(rank_pids)
    [ "$(wc -l <<< "$ranks")" -ge 3 ] && break
    sleep 0.1
done
worker=$(awk '$2 == 1 { print $1 }' <<< "$ranks")
[ -n "$worker" ] || { echo "rank 1 never started"; cat "$log"; exit 1; }
sleep 3   # reading the matrix and into the factorisations
kill -9 "$worker"

wait "$runner"
rc=$?
cat "$log"
[ "$rc" != 124 ] || { echo "the run hung after its worker was killed"; exit 1; }
[ "$rc" != 0 ] || { echo "exit code 0 after a worker was killed"; exit 1; }
grep -q "one of its processes failed or was killed" "$log" || { echo "no message from rank 0"; exit 1; }
# A process that has ended but was not reaped (a zombie) is gone.
for p in $(awk '{ print $1 }' <<< "$ranks"); do
    state=$(ps -o stat= -p "$p" 2>/dev/null)
    [ -z "$state" ] || [[ $state == Z* ]] || { echo "process $p of the run is still there"; exit 1; }
done
echo "ended with exit code $rc"
