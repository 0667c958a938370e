#!/usr/bin/env bash
# same_every_run.sh MPIRUN KKT_FACTOR MATRIX...
# Factorises each MATRIX twice, in two runs of kkt-factor on 3 processes
# (MPIRUN: the launcher and its options, separated by ';'): the ordering kept,
# the rank (the null pivots) and the inertia must be the same in both. Factor
# entries, flops and memory may move a little: MUMPS picks the processes that
# help with large fronts as the factorisation goes.
set -euo pipefail
IFS=';' read -r -a mpirun <<< "$1"
tool=$2
shift 2
statistics() { "${mpirun[@]}" 3 "$tool" "$1" --stats | grep -o -E '(rank|neg|ordering)=[^ ]+' | tr '\n' ' '; }
for matrix in "$@"; do
    first=$(statistics "$matrix")
    second=$(statistics "$matrix")
    echo "$first"
    [ "$first" = "$second" ] || { echo "second run differs: $second"; exit 1; }
done
