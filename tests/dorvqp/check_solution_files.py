#!/usr/bin/python3
"""Checks the command line's --solution files against the problems' own files.

For each problem directory given: runs `dorvqp DIR -q --solution FILE`, reads
FILE and the directory's Matrix Market files here (numpy/scipy, nothing of
the solver's), and checks in long double, within the residuals the final
line printed (status=... pres=... dres=... gap=...) plus the rounding of this
evaluation:

  - stationarity  |P x + q + A'y + z|_inf <= dres
  - feasibility   l - pres <= A x <= u + pres
  - signs         y_i > 0 only with u_i finite, y_i < 0 only with l_i finite
                  (z likewise; the directories hold no variable bounds, so z = 0)
  - complementarity  y_i+ (u_i - a_i x) + y_i- (l_i - a_i x), each about 0
                  and in sum within the gap (sum = gap - x'(P x + q + A'y + z))

Directories that do not exist are skipped; exit 77 when none does.
Usage: check_solution_files.py DORVQP_PROGRAM DIR [DIR ...]
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
import scipy.io
import scipy.sparse

INFINITE_BOUND = 9e19      # a bound at or beyond this is no bound
TOLERANCE = 1e-9           # the program's default --tol
PRINTED = 1e-9             # the final line prints 10 significant digits
SKIPPED = 77
WIDE = np.longdouble       # the solver measures in long double too


def final_line(stdout):
    lines = [line for line in stdout.splitlines() if line.startswith("status=")]
    if not lines:
        raise AssertionError("no final line in:\n" + stdout)
    fields = dict(item.split("=", 1) for item in lines[-1].split())
    return fields["status"], {key: float(fields[key]) for key in ("pres", "dres", "gap")}


def read_solution(path):
    """The solution file as documented in include/dorvqp/io.h."""
    with open(path) as f:
        lines = f.read().splitlines()
    assert lines and lines[0] == "dorvqp-solution 1", "not a solution file: %s" % path
    assert lines[-1] == "end", "%s ends before its 'end' line" % path
    header, vectors = {}, {}
    for line in lines[1:-1]:
        words = line.split(maxsplit=3)
        if words[0] in ("x", "y", "z", "farkas_y", "farkas_z", "ray"):
            values = vectors.setdefault(words[0], [])
            assert int(words[1]) == len(values), "%s: out of order: %s" % (path, line)
            values.append(float(words[2]))
        else:
            header[words[0]] = words[1] if len(words) > 1 else ""
    n, m = int(header["variables"]), int(header["rows"])
    for key, length in (("x", n), ("y", m), ("z", n)):
        assert len(vectors.get(key, [])) == length, "%s: %s has %d entries, expected %d" % (
            path, key, len(vectors.get(key, [])), length)
    return header, {key: np.array(v, dtype=WIDE) for key, v in vectors.items()}


def read_problem(directory):
    def matrix(name):
        return scipy.sparse.csc_matrix(scipy.io.mmread(os.path.join(directory, name))).astype(WIDE)

    def column(name):
        return np.asarray(scipy.io.mmread(os.path.join(directory, name)), dtype=WIDE).ravel()

    P = matrix("P.mtx")  # mmread gives both triangles of a symmetric file
    A = matrix("A.mtx")
    with open(os.path.join(directory, "r.txt")) as f:
        r = float(f.read())
    return P, A, column("q.mtx"), column("l.mtx"), column("u.mtx"), r


def rounding(magnitudes, terms):
    """A bound on the error of summing `terms` entries of these magnitudes in WIDE."""
    return 2 * terms * np.finfo(WIDE).eps * magnitudes


def check(program, directory):
    P, A, q, l, u, _ = read_problem(directory)
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "solution.txt")
        run = subprocess.run([program, directory, "-q", "--solution", path], capture_output=True, text=True,
                             timeout=120)
        status, printed = final_line(run.stdout)
        assert run.returncode == 0 and status == "optimal", "exit %d, status %s: %s" % (
            run.returncode, status, run.stderr)
        header, v = read_solution(path)
    x, y, z = v["x"], v["y"], v["z"]
    assert header["status"] == status
    assert len(x) == P.shape[0] and len(y) == A.shape[0], "sizes differ from the problem's"
    assert printed["pres"] <= TOLERANCE and printed["dres"] <= TOLERANCE, "residuals above the tolerance"
    allowed = {key: value * (1 + PRINTED) for key, value in printed.items()}
    absP, absA = abs(P), abs(A)
    terms = max(np.diff(P.indptr).max(initial=0), np.diff(A.tocsr().indptr).max(initial=0)) + 3

    dual = P @ x + q + A.T @ y + z
    slack = rounding(absP @ abs(x) + abs(q) + absA.T @ abs(y) + abs(z), terms)
    excess = abs(dual) - slack
    assert excess.max(initial=0) <= allowed["dres"], "|Px + q + A'y + z| = %g, dres printed %g (at %d)" % (
        abs(dual).max(), printed["dres"], excess.argmax())

    ax = A @ x
    ax_slack = rounding(absA @ abs(x), terms)
    lower, upper = l > -INFINITE_BOUND, u < INFINITE_BOUND
    violation = np.maximum(np.where(lower, l - ax, -np.inf), np.where(upper, ax - u, -np.inf)) - ax_slack
    assert violation.max(initial=0) <= allowed["pres"], "bounds violated by %g, pres printed %g" % (
        violation.max(), printed["pres"])

    wrong = ((y > 0) & ~upper) | ((y < 0) & ~lower)
    assert not wrong.any(), "y pushes an infinite side at rows %s" % np.flatnonzero(wrong)[:5]
    assert not z.any(), "z nonzero for variables without bounds: %s" % np.flatnonzero(z)[:5]

    # Each term is >= 0 up to the infeasibility; their sum is the gap less
    # x'(P x + q + A'y + z).
    upper_gap, lower_gap = np.where(upper, u - ax, 0), np.where(lower, l - ax, 0)
    complementarity = np.maximum(y, 0) * upper_gap + np.minimum(y, 0) * lower_gap
    sides = np.where(upper, abs(u), 0) + np.where(lower, abs(l), 0)
    c_slack = abs(y) * (allowed["pres"] + ax_slack + rounding(sides, 2))
    below = np.flatnonzero(complementarity < -c_slack)
    assert below.size == 0, "complementarity term below 0 at rows %s" % below[:5]
    budget = allowed["gap"] + abs(x) @ (abs(dual) + slack) + c_slack.sum()
    assert complementarity.sum() <= budget, "complementarity %g beyond the gap %g (budget %g)" % (
        complementarity.sum(), printed["gap"], budget)
    return ("%s: n=%d m=%d |Px+q+A'y+z|=%.3g (dres %.3g) violation=%.3g (pres %.3g) "
            "complementarity=%.3g (gap %.3g)") % (
        os.path.basename(os.path.normpath(directory)), len(x), len(y), abs(dual).max(), printed["dres"],
        max(violation.max(initial=0), 0.0), printed["pres"], complementarity.sum(), printed["gap"])


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    program, directories = argv[1], [d for d in argv[2:] if os.path.isdir(d)]
    for missing in sorted(set(argv[2:]) - set(directories)):
        print("skipped (not present): %s" % missing)
    if not directories:
        return SKIPPED
    failed = 0
    for directory in directories:
        try:
            print(check(program, directory))
        except AssertionError as fault:
            failed += 1
            print("FAILED %s: %s" % (directory, fault))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
