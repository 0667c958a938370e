#!/usr/bin/env python3
"""The factor object on MPI MUMPS at np = 1, 2, 4, 8 against the sequential
object, side by side in one run: factor time and memory per process.

    bench/mpi_factor.py [--seq DIR] [--mpi DIR] [--np 1,2,4,8] [--reps N]
                        [--grid NX NY NZ] [MATRIX.mtx ...]

DIR are the sequential and the DORV_MPI build directories (build/release,
build/mpi). Without matrices: the five largest of ../shared/data/kkt (best of
N runs each, N = 3) and a 3-D grid Laplacian saddle matrix made by
tools/scripts/grid-saddle.py (160x40x40, 288,000 rows; one run). Each matrix
goes through kkt-factor --stats of the sequential build, then of the MPI build
under mpirun -np for every np. Printed per matrix and np: the ordering kept
and whether MUMPS analysed in parallel, one numeric factorisation's time and
its ratio to the sequential one, the memory of the process that used most
(INFOG(21), MB) and of all processes (INFOG(22)), their ratios to the
sequential object's memory, and whether rank and inertia agree.
Run it from the project root with OPENBLAS_NUM_THREADS=1 (set if missing).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

MPIRUN = ["mpirun", "--allow-run-as-root", "--oversubscribe", "--bind-to", "none", "-np"]
FIELDS = re.compile(r"(\w+)=(\S+)")


def factor(command, matrix, reps):
    out = subprocess.run(command + [matrix, "--reps", str(reps), "--stats"],
                         check=True, capture_output=True, text=True).stdout
    return dict(FIELDS.findall(out.strip().splitlines()[-1]))


def largest_kkt(count):
    root = "../shared/data/kkt"
    files = [os.path.join(root, f) for f in os.listdir(root) if f.endswith(".mtx")]
    return sorted(files, key=os.path.getsize, reverse=True)[:count]


def report(name, seq, runs):
    print(f"\n{name}: n={seq['n']} nnz={seq['nnz']}")
    print(f"{'np':>4} {'ordering':>8} {'anal':>4} {'factor_s':>9} {'x seq':>6} "
          f"{'mem_max':>8} {'x seq':>6} {'mem_tot':>8} {'x seq':>6} {'nnzL':>11} {'berr':>9} same")
    def row(label, r):
        t, mx, tot = float(r["factor_s"]), int(r["mem_max_mb"]), int(r["mem_total_mb"])
        base_t, base_m = float(seq["factor_s"]), max(int(seq["mem_max_mb"]), 1)
        same = r["rank"] == seq["rank"] and r["neg"] == seq["neg"]
        print(f"{label:>4} {r['ordering']:>8} {r['analysis']:>4} {t:9.3f} {t / base_t:6.2f} "
              f"{mx:8d} {mx / base_m:6.2f} {tot:8d} {tot / base_m:6.2f} {r['nnzL']:>11} "
              f"{r['berr']:>9} {'yes' if same else 'NO'}")
    row("seq", seq)
    for np_, r in runs:
        row(str(np_), r)
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seq", default="build/release")
    parser.add_argument("--mpi", default="build/mpi")
    parser.add_argument("--np", default="1,2,4,8")
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--grid", type=int, nargs=3, default=[160, 40, 40])
    parser.add_argument("matrices", nargs="*")
    args = parser.parse_args()
    os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
    seq_tool = [os.path.join(args.seq, "tools/kkt-factor/kkt-factor")]
    mpi_tool = os.path.join(args.mpi, "tools/kkt-factor/kkt-factor")
    counts = [int(p) for p in args.np.split(",")]

    with tempfile.TemporaryDirectory() as tmp:
        cases = [(m, args.reps) for m in (args.matrices or largest_kkt(5))]
        if not args.matrices:
            grid = os.path.join(tmp, "grid-saddle.mtx")
            subprocess.run([sys.executable, "tools/scripts/grid-saddle.py", grid] +
                           [str(g) for g in args.grid], check=True)
            cases.append((grid, 1))
        for matrix, reps in cases:
            seq = factor(seq_tool, matrix, reps)
            runs = [(p, factor(MPIRUN + [str(p), mpi_tool], matrix, reps)) for p in counts]
            report(os.path.basename(matrix), seq, runs)


if __name__ == "__main__":
    main()
