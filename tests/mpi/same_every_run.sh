#!/usr/bin/env bash
# same_every_run.sh MPIRUN KKT_FACTOR MATRIX...
# Factorises each MATRIX twice, in two runs of kkt-factor on 3 processes
# (MPIRUN: the launcher and its options, separated by ';'): the ordering,
# rank, inertia, factor entries, flops and memory must be the same in both
# (times and the solve's last digits may differ).
set -euo pipefail
IFS=';' read -r -a mpirun <<< "$1"
tool=$2
shift 2
statistics() { "${mpirun[@]}" 3 "$tool" "$1" --stats | sed -E 's/ (analyse_s|factor_s|solve_s|berr)=[^ ]+//g'; }
for matrix in "$@"; do
    first=$(statistics "$matrix")
    second=$(statistics "$matrix")
    echo "$first"
    [ "$first" = "$second" ] || { echo "second run differs: $second"; exit 1; }
done
