"""Shared helpers: problems read with scipy (independently of dorvqp), the
command-line program's solution of the same problem, and the data paths."""

import os
import pathlib
import subprocess

import numpy as np
import pytest
import scipy.io
import scipy.sparse as sp

ROOT = pathlib.Path(__file__).resolve().parents[2]
PROJECT_QP = ROOT / "data" / "qp"
SHARED = ROOT.parent / "shared" / "data"


def shared(*parts):
    """A path under ../shared/data; skips the test when the data is absent."""
    path = SHARED.joinpath(*parts)
    if not path.exists():
        pytest.skip(f"no shared data at {path}")
    return path


def qp_directory(name):
    """The shipped copy of a problem where there is one, else the shared one."""
    own = PROJECT_QP / name
    return own if own.is_dir() else shared("qp", name)


def load(directory):
    """The problem directory as scipy.sparse and numpy objects, P whole."""
    d = pathlib.Path(directory)
    vector = lambda name: np.asarray(scipy.io.mmread(str(d / name))).ravel()
    return {
        "P": sp.csc_matrix(scipy.io.mmread(str(d / "P.mtx"))),
        "q": vector("q.mtx"),
        "A": sp.csc_matrix(scipy.io.mmread(str(d / "A.mtx"))),
        "l": vector("l.mtx"),
        "u": vector("u.mtx"),
        "r": float((d / "r.txt").read_text()),
    }


def command_line_solution(directory, tmp_path):
    """(status, objective, x) of the command-line program's solution file."""
    program = os.environ.get("DORVQP_PROGRAM")
    if not program:
        pytest.skip("DORVQP_PROGRAM is not set (run through ctest)")
    out = tmp_path / "solution.txt"
    subprocess.run([program, str(directory), "-q", "--solution", str(out)],
                   check=False, capture_output=True)
    status, objective, x = None, None, {}
    for line in out.read_text().splitlines():
        fields = line.split()
        if fields[0] == "status":
            status = fields[1]
        elif fields[0] == "objective":
            objective = float(fields[1])
        elif fields[0] == "x":
            x[int(fields[1])] = float(fields[2])
    return status, objective, np.array([x[i] for i in range(len(x))])


def small_qp():
    """min 1/2 x'[[4, 1], [1, 2]]x + [1, 1]'x  s.t. x1 + x2 = 1, 0 <= x <= 0.7
    (bounds as rows of A): x = (0.3, 0.7)."""
    return {
        "P": sp.csc_matrix(np.array([[4.0, 1.0], [1.0, 2.0]])),
        "q": np.array([1.0, 1.0]),
        "A": sp.csc_matrix(np.array([[1.0, 1.0], [1.0, 0.0], [0.0, 1.0]])),
        "l": np.array([1.0, 0.0, 0.0]),
        "u": np.array([1.0, 0.7, 0.7]),
    }
