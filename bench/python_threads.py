#!/usr/bin/python3
"""Independent solves from Python threads against the same solves in
sequence, in the same run, as a user of the module would try them.

    bench/python_threads.py BUILD_DIR [--rounds R] [PROBLEM_DIR ...]

Default problems: eight of ../shared/data/qp of 0.1 to 1 s each. Each round
solves them one after another, then all at once on a ThreadPoolExecutor of
one thread each, and prints the wall-clock ratio (and the bound the longest
solve sets) and whether every answer is bitwise the sequential one. Run from
the project root; BUILD_DIR is a build with -DDORV_PYTHON=ON; one BLAS
thread. Fix the cores with taskset.
"""

import argparse
import concurrent.futures
import os
import pathlib
import sys
import time

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")  # before numpy loads OpenBLAS

DEFAULT = ["AUG3DCQP", "CONT-050", "STCQP2", "YAO", "QSHIP12L", "LISWET1", "AUG2DCQP", "POWELL20"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("problems", nargs="*")
    args = parser.parse_args()
    sys.path.insert(0, str(pathlib.Path(args.build) / "python"))
    import dorvqp

    paths = args.problems or [f"../shared/data/qp/{name}" for name in DEFAULT]
    problems = [dorvqp.read(path) for path in paths]

    def answer(r):
        return (r.status, r.iters, r.x.tobytes(), r.y.tobytes(), r.z.tobytes())

    print(f"{len(problems)} problems, {os.cpu_count()} CPUs, {len(os.sched_getaffinity(0))} usable")
    for round_ in range(1, args.rounds + 1):
        start, each, alone = time.perf_counter(), [], []
        for p in problems:
            t = time.perf_counter()
            alone.append(answer(dorvqp.solve(*p)))
            each.append(time.perf_counter() - t)
        sequential = time.perf_counter() - start
        start = time.perf_counter()
        with concurrent.futures.ThreadPoolExecutor(len(problems)) as pool:
            together = [answer(r) for r in pool.map(lambda p: dorvqp.solve(*p), problems)]
        threads = time.perf_counter() - start
        same = sum(a == t for a, t in zip(alone, together))
        print(f"round {round_}: sequence {sequential:.3f} s, threads {threads:.3f} s, "
              f"speed-up x{sequential / threads:.2f} (bound x{sequential / max(each):.2f}), "
              f"identical {same}/{len(problems)}")


if __name__ == "__main__":
    main()
