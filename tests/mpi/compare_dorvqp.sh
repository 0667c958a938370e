#!/usr/bin/env bash
# compare_dorvqp.sh MPIRUN PROGRAM REFERENCE PROBLEM
# Solves PROBLEM with PROGRAM under `MPIRUN 2` (MPIRUN: the launcher and its
# options, separated by ';') and with REFERENCE (the sequential build's dorvqp;
# empty: PROGRAM on one process). Both must end with the same exit code and
# status, and objectives equal to 1e-9 relative.
set -uo pipefail
IFS=';' read -r -a mpirun <<< "$1"
program=$2
reference=${3:-$2}
problem=$4

ref=$("$reference" "$problem")
ref_rc=$?
par=$("${mpirun[@]}" 2 "$program" "$problem")
par_rc=$?
ref_line=$(grep '^status=' <<< "$ref" | tail -n 1)
par_line=$(grep '^status=' <<< "$par" | tail -n 1)
echo "reference: $ref_line (exit $ref_rc)"
echo "2 processes: $par_line (exit $par_rc)"
[ -n "$ref_line" ] && [ -n "$par_line" ] || { echo "no final line"; exit 1; }
[ "$ref_rc" = "$par_rc" ] || { echo "exit codes differ"; exit 1; }
field() { sed -E "s/.*\<$1=([^ ]+).*/\1/" <<< "$2"; }
[ "$(field status "$ref_line")" = "$(field status "$par_line")" ] || { echo "statuses differ"; exit 1; }
awk -v a="$(field obj "$ref_line")" -v b="$(field obj "$par_line")" 'BEGIN {
    d = a - b; if (d < 0) d = -d
    s = a < 0 ? -a : a; t = b < 0 ? -b : b; if (t > s) s = t; if (s < 1) s = 1
    if (d > 1e-9 * s) { print "objectives differ: " a " vs " b; exit 1 }
}'
