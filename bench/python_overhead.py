#!/usr/bin/python3
"""What a call of dorvqp.solve from Python costs beyond the solve itself.

    bench/python_overhead.py BUILD_DIR [--reps N] [PROBLEM_DIR ...]

For each problem (default: the shipped HS21 and ../shared/data/qp/CONT-201),
alternately runs the command-line program (its own time_s, the solve without
reading the files) and dorvqp.solve on the same problem held as scipy.sparse
matrices, and prints the best of N runs of each and their ratios:

    python_s / cli_s        the whole Python call against the CLI's solve
    overhead_s / cli_s      the call minus the library's own solve time
                            (conversion, copies, result arrays)

Run from the project root; BUILD_DIR is a build with -DDORV_PYTHON=ON. One
BLAS thread, as on a loaded machine the timings mean nothing otherwise.
"""

import argparse
import os
import pathlib
import re
import subprocess
import sys
import time

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")  # before numpy loads OpenBLAS

import numpy as np  # noqa: E402
import scipy.io  # noqa: E402
import scipy.sparse as sp  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[1]
DEFAULT_PROBLEMS = [ROOT / "data" / "qp" / "HS21", ROOT.parent / "shared" / "data" / "qp" / "CONT-201"]


def load(directory):
    vector = lambda name: np.asarray(scipy.io.mmread(str(directory / name))).ravel()
    return dict(P=sp.csc_matrix(scipy.io.mmread(str(directory / "P.mtx"))), q=vector("q.mtx"),
                A=sp.csc_matrix(scipy.io.mmread(str(directory / "A.mtx"))), l=vector("l.mtx"),
                u=vector("u.mtx"), r=float((directory / "r.txt").read_text()))


def cli_seconds(program, directory):
    out = subprocess.run([str(program), str(directory), "-q"], capture_output=True, text=True).stdout
    match = re.search(r"status=(\S+) .*time_s=(\S+)", out)
    if not match:
        sys.exit(f"no final line from {program} {directory}: {out}")
    return match.group(1), float(match.group(2))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", type=pathlib.Path)
    parser.add_argument("--reps", type=int, default=5, help="runs of each (1 for problems over 5 s)")
    parser.add_argument("problems", nargs="*", type=pathlib.Path, default=DEFAULT_PROBLEMS)
    args = parser.parse_args()
    sys.path.insert(0, str(args.build_dir / "python"))
    import dorvqp

    program = args.build_dir / "apps" / "dorvqp" / "dorvqp"
    print(f"{'problem':10} {'cli_s':>10} {'python_s':>10} {'overhead_s':>11} "
          f"{'python/cli':>10} {'overhead/cli':>12}  status")
    for directory in args.problems:
        p = load(directory)
        cli, python, overhead = [], [], []
        for _ in range(args.reps):
            status_cli, seconds = cli_seconds(program, directory)
            cli.append(seconds)
            start = time.perf_counter()
            r = dorvqp.solve(p["P"], p["q"], p["A"], p["l"], p["u"], r=p["r"])
            wall = time.perf_counter() - start
            python.append(wall)
            overhead.append(wall - r.time)
            if seconds > 5.0:
                break  # one run of a long solve is enough
        c, w, o = min(cli), min(python), min(overhead)
        print(f"{directory.name:10} {c:10.6f} {w:10.6f} {o:11.6f} {w / c:10.3f} {o / c:12.4f}  "
              f"cli={status_cli} python={r.status} runs={len(cli)}")


if __name__ == "__main__":
    main()
