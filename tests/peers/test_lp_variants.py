"""lpvariants' forms keep their source's optimum, and its writer's files read
back as the problem written."""
import math
import os
import sys

import numpy as np
import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'peers'))
import lpvariants  # noqa: E402
import mpsfile  # noqa: E402

optimize = pytest.importorskip('scipy.optimize')

# Every row kind (L, G, E, ranged, free) and bound kind (default, LO, UP, FX,
# FR, MI, a negative range), and an objective constant.
SOURCE = """NAME KINDS
ROWS
 N COST
 L LIM
 G LOW
 E BAL
 E RNG
 N FREE
COLUMNS
 X1 COST -1 LIM 1
 X1 BAL 1 RNG 1
 X2 COST -2 LIM 1
 X2 LOW 1 FREE 3
 X3 COST 1 BAL -1
 X3 RNG 2
 X4 COST 0.5 LOW 1
 X5 COST 1 BAL 1
 X6 COST -1 LIM 1 RNG -1
 X7 COST 2 LOW -1
RHS
 RHS COST -4 LIM 6
 RHS LOW 1 BAL 2
 RHS RNG 1
RANGES
 RNG RNG 3
BOUNDS
 UP BND X1 3
 LO BND X3 -2
 UP BND X3 5
 FX BND X4 1.5
 FR BND X5
 MI BND X6
 UP BND X6 2
 LO BND X7 -4
 UP BND X7 -1
ENDATA
"""


def optimum(p):
    a = np.zeros((p.m, p.n))
    np.add.at(a, (p.A.row, p.A.col), p.A.value)
    upper, lower = np.isfinite(p.u), np.isfinite(p.l)
    result = optimize.linprog(p.q, A_ub=np.vstack([a[upper], -a[lower]]), b_ub=np.concatenate([p.u[upper], -p.l[lower]]),
                              bounds=list(zip(np.where(np.isfinite(p.lb), p.lb, None), np.where(np.isfinite(p.ub), p.ub, None))),
                              method='highs')
    assert result.status == 0
    return result.fun + p.r


@pytest.fixture
def source(tmp_path):
    path = str(tmp_path / 'kinds.mps')
    with open(path, 'w') as f:
        f.write(SOURCE)
    return mpsfile.read(path)


@pytest.mark.parametrize('form', lpvariants.FORMS)
def test_each_form_keeps_the_optimum(tmp_path, source, form):
    reference = optimum(source)
    for seed in range(3):
        variant = getattr(lpvariants, form)(source, np.random.default_rng(seed))
        path = str(tmp_path / ('%s-%d.mps' % (form, seed)))
        lpvariants.write_mps(path, variant)
        assert optimum(mpsfile.read(path)) == pytest.approx(reference, rel=1e-9, abs=1e-9)


def test_the_written_file_reads_back_as_the_problem(tmp_path, source):
    path = str(tmp_path / 'same.mps')
    lpvariants.write_mps(path, source)
    back = mpsfile.read(path)
    kept = np.isfinite(source.l) | np.isfinite(source.u)  # the free row is dropped by any reader
    assert (back.n, back.r) == (source.n, source.r)
    for key in ('q', 'lb', 'ub'):
        assert np.array_equal(getattr(back, key), getattr(source, key)), key
    assert np.array_equal(back.l, source.l[kept]) and np.array_equal(back.u, source.u[kept])
    assert not math.isnan(optimum(back))
