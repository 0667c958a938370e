"""The LP mode's judge: its own MPS reader (mpsfile), the checks of optimal
answers and of infeasibility certificates (qpcheck), the verdict on a run
(lprun.judge) and its reading of the peers' output (lpsolvers).

The LP the checks use, solved by hand:
    minimise −x1 − 2 x2 + 0.5
    s.t.  LIM:  x1 + x2 ≤ 4,   RNG:  −2 ≤ x1 − x2 ≤ 2 (L with a range),
          0 ≤ x1 ≤ 3,  x2 ≥ 0
optimum x = (1, 3), objective −6.5; LIM at its upper side (y = 1.5), RNG at
its lower (y = −0.5), no bound active (z = 0)."""
import collections
import gzip
import math
import os
import sys

import numpy as np
import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'peers'))
import lprun  # noqa: E402
import lpsolvers  # noqa: E402
import mpsfile  # noqa: E402
import qpcheck  # noqa: E402
import runner  # noqa: E402
from qpfiles import BadFile  # noqa: E402

INF = math.inf

# Fixed layout's field columns (zero-based starts).
FIELD_STARTS = (1, 4, 14, 24, 39, 49)


def fixed_line(*fields):
    line = ''
    for start, field in zip(FIELD_STARTS, fields):
        line = line.ljust(start) + field
    return line


def render(records, fixed):
    """MPS text of records: a section header (str) or a tuple of fields (the
    fixed layout's six, '' for an empty one)."""
    lines = []
    for r in records:
        if isinstance(r, str):
            lines.append(r)
        elif fixed:
            lines.append(fixed_line(*r))
        else:
            lines.append('    ' + ' '.join(w.replace(' ', '_') for w in r if w))
    return '\n'.join(lines) + '\n'


# Every convention the reader keeps, in one file. Names hold blanks where the
# fixed layout allows them.
CONVENTIONS = [
    'NAME          CONVENTIONS',
    'ROWS',
    ('N', 'COST'), ('L', 'LIM 1'), ('G', 'G ROW'), ('E', 'E POS'), ('E', 'E NEG'), ('L', 'L RNG'),
    ('G', 'G RNG'), ('N', 'FREE'),
    'COLUMNS',
    ('', 'C1', 'COST', '1', 'LIM 1', '1'), ('', 'C1', 'FREE', '5', 'G ROW', '2'),
    ('', 'C1', 'LIM 1', '0.5'),  # a duplicate: summed
    ('', 'C2', 'E POS', '1', 'E NEG', '1'), ('', 'C3', 'L RNG', '1', 'G RNG', '1'),
    ('', 'C4', 'COST', '-1'), ('', 'C5', 'COST', '1D1'), ('', 'C6', 'COST', '1'), ('', 'C7', 'COST', '1'),
    ('', 'C8', 'COST', '1'), ('', 'C9', 'COST', '1'), ('', 'C10', 'COST', '1'), ('', 'C11', 'COST', '1'),
    ('', 'M1', "'MARKER'", '', "'INTORG'"), ('', 'C12', 'COST', '1'), ('', 'M2', "'MARKER'", '', "'INTEND'"),
    ('', 'C13', 'COST', '1'),
    'RHS',
    ('', 'RHS', 'COST', '-2.5', 'LIM 1', '4'), ('', 'RHS', 'G ROW', '1', 'E POS', '3'),
    ('', 'RHS', 'E NEG', '3', 'L RNG', '10'), ('', 'RHS', 'G RNG', '10', 'FREE', '8'),
    ('', 'RHS2', 'LIM 1', '99'),  # a second vector: not read
    'RANGES',
    ('', 'RNG', 'E POS', '2', 'E NEG', '-2'), ('', 'RNG', 'L RNG', '-4', 'G RNG', '-4'),
    ('', 'RNG', 'LIM 1', '1e30'),
    'BOUNDS',
    ('UP', 'BND', 'C1', '4'), ('UP', 'BND', 'C2', '-1'), ('LO', 'BND', 'C3', '-5'), ('UP', 'BND', 'C3', '-1'),
    ('LO', 'BND', 'C4', '2'), ('FX', 'BND', 'C5', '7'), ('FR', 'BND', 'C6'), ('MI', 'BND', 'C7'),
    ('PL', 'BND', 'C8'), ('BV', 'BND', 'C9'), ('LI', 'BND', 'C10', '3'), ('UI', 'BND', 'C10', '8'),
    ('UP', 'BND', 'C13', '1e30'),
    ('UP', 'BND2', 'C1', '100'),  # a second vector: not read
    'ENDATA',
]
EXPECTED = dict(
    n=13, m=6, r=2.5,
    q=[1, 0, 0, -1, 10, 1, 1, 1, 1, 1, 1, 1, 1],
    # LIM 1: range of 1e30 is none; E POS [3, 5], E NEG [1, 3], L RNG [6, 10], G RNG [10, 14].
    l=[-INF, 1, 3, 1, 6, 10], u=[4, INF, 5, 3, 10, 14],
    lb=[0, -INF, -5, 2, 7, -INF, -INF, 0, 0, 3, 0, 0, 0],
    ub=[4, -1, -1, INF, 7, INF, INF, INF, 1, 8, INF, INF, INF],
    integer=[8, 9, 11],
)


def dense_a(p):
    a = np.zeros((p.m, p.n))
    np.add.at(a, (p.A.row, p.A.col), p.A.value)
    return a


def expected_a():
    a = np.zeros((6, 13))
    a[0, 0], a[1, 0], a[2, 1], a[3, 1], a[4, 2], a[5, 2] = 1.5, 2, 1, 1, 1, 1
    return a


@pytest.mark.parametrize('layout', ['fixed', 'free', 'gzip'])
def test_the_reader_keeps_every_convention(tmp_path, layout):
    text = render(CONVENTIONS, fixed=layout != 'free')
    path = str(tmp_path / 'c.mps')
    with (gzip.open(path, 'wt') if layout == 'gzip' else open(path, 'w')) as f:
        f.write(text)
    p = mpsfile.read(path)
    assert mpsfile.is_fixed_layout(path) == (layout != 'free')
    assert (p.n, p.m, p.r, p.maximize, p.integer) == (EXPECTED['n'], EXPECTED['m'], EXPECTED['r'], False,
                                                      EXPECTED['integer'])
    for key in ('q', 'l', 'u', 'lb', 'ub'):
        assert np.array_equal(getattr(p, key), np.array(EXPECTED[key], dtype=float)), key
    assert np.array_equal(dense_a(p), expected_a())
    assert p.rows[0] == ('LIM 1' if layout != 'free' else 'LIM_1') and p.columns[-1] == 'C13'


def test_a_name_out_of_column_15_is_not_fixed_layout_for_a_strict_reader(tmp_path):
    # qap8 and qap15: GLPK's fixed reader refuses them, its free reader reads them.
    path = str(tmp_path / 'q.mps')
    with open(path, 'w') as f:
        f.write(render(['NAME     NEWLP15'] + QP_HEAD[1:] + ['ENDATA'], True))
    assert not mpsfile.is_fixed_layout(path)
    assert mpsfile.read(path).n == 2


def test_a_negative_upper_bound_after_its_lower_one_keeps_it(tmp_path):
    records = ['NAME', 'ROWS', ('N', 'OBJ'), 'COLUMNS', ('', 'X', 'OBJ', '1'), 'BOUNDS',
               ('LO', 'B', 'X', '-3'), ('UP', 'B', 'X', '-1'), 'ENDATA']
    p = mpsfile.read('order', render(records, True))
    assert (p.lb[0], p.ub[0]) == (-3, -1)
    p = mpsfile.read('order', render(records[:-3] + [('UP', 'B', 'X', '-1'), ('LO', 'B', 'X', '-3'), 'ENDATA'],
                                     True))
    assert (p.lb[0], p.ub[0]) == (-3, -1)


QP_HEAD = ['NAME', 'ROWS', ('N', 'OBJ'), 'COLUMNS', ('', 'X', 'OBJ', '1'), ('', 'Y', 'OBJ', '1')]


@pytest.mark.parametrize('section, entries', [
    ('QUADOBJ', [('', 'X', 'X', '2'), ('', 'Y', 'X', '1')]),
    ('QSECTION      OBJ', [('', 'X', 'Y', '1'), ('', 'X', 'X', '2')]),
    ('QMATRIX', [('', 'X', 'X', '2'), ('', 'X', 'Y', '1'), ('', 'Y', 'X', '1')]),
])
def test_quadratic_sections_give_the_lower_triangle(section, entries):
    p = mpsfile.read('qp', render(QP_HEAD + [section] + entries + ['ENDATA'], True))
    P = np.zeros((2, 2))
    np.add.at(P, (p.P.row, p.P.col), p.P.value)
    assert np.array_equal(P, [[2, 0], [1, 0]])


@pytest.mark.parametrize('sense', [['OBJSENSE', '    MAX'], ['OBJSENSE MAXIMIZE']])
def test_objsense_max_is_read(sense):
    assert mpsfile.read('max', render(QP_HEAD[:1] + sense + QP_HEAD[1:] + ['ENDATA'], False)).maximize


@pytest.mark.parametrize('what, records, line', [
    ('not a number', QP_HEAD[:4] + [('', 'X', 'OBJ', 'nan')], 5),
    ('unknown row', QP_HEAD[:4] + [('', 'X', 'NOROW', '1')], 5),
    ('unknown column', QP_HEAD + ['BOUNDS', ('UP', 'B', 'Z', '1')], 8),
    ('a bound with no value', QP_HEAD + ['BOUNDS', ('UP', 'B', 'X')], 8),
    ('unknown bound type', QP_HEAD + ['BOUNDS', ('XX', 'B', 'X', '1')], 8),
    ('unknown row type', ['NAME', 'ROWS', ('Q', 'OBJ')], 3),
    ('unknown section', QP_HEAD + ['NONSENSE'], 7),
    ('asymmetric QMATRIX', QP_HEAD + ['QMATRIX', ('', 'X', 'Y', '1'), ('', 'Y', 'X', '2')], None),
])
def test_a_bad_file_is_refused_naming_its_line(what, records, line):
    with pytest.raises(BadFile) as refused:
        mpsfile.read('bad.mps', render(records + ['ENDATA'], True))
    assert line is None or 'bad.mps:%d:' % line in str(refused.value), what


def test_a_file_cut_short_is_refused():
    with pytest.raises(BadFile, match='no ENDATA'):
        mpsfile.read('short.mps', render(QP_HEAD, True))


TINY = ['NAME          TINY', 'ROWS', ('N', 'COST'), ('L', 'LIM'), ('L', 'RNG'), 'COLUMNS',
        ('', 'X1', 'COST', '-1', 'LIM', '1'), ('', 'X1', 'RNG', '1'),
        ('', 'X2', 'COST', '-2', 'LIM', '1'), ('', 'X2', 'RNG', '-1'),
        'RHS', ('', 'RHS', 'COST', '-0.5', 'LIM', '4'), ('', 'RHS', 'RNG', '2'),
        'RANGES', ('', 'RNG', 'RNG', '4'), 'BOUNDS', ('UP', 'BND', 'X1', '3'), 'ENDATA']
# The same LP maximised: max x1 + 2 x2 − 0.5, optimum 6.5, the same y.
TINY_MAX = TINY[:1] + ['OBJSENSE', '    MAX'] + TINY[1:6] + [
    ('', 'X1', 'COST', '1', 'LIM', '1'), ('', 'X1', 'RNG', '1'), ('', 'X2', 'COST', '2', 'LIM', '1'),
    ('', 'X2', 'RNG', '-1'), 'RHS', ('', 'RHS', 'COST', '0.5', 'LIM', '4')] + TINY[12:]
X, Y, Z = np.array([1.0, 3.0]), np.array([1.5, -0.5]), np.zeros(2)


@pytest.mark.parametrize('records, objective', [(TINY, -6.5), (TINY_MAX, 6.5)])
def test_the_optimum_proves_itself(records, objective):
    p = mpsfile.read('tiny', render(records, True))
    m = qpcheck.measure(p, X, Y, Z)
    assert m.objective == m.dual_objective == objective
    assert (m.primal, m.dual, m.sign) == (0, 0, 0)
    assert qpcheck.accepted(m, objective, proves_optimality=True)


@pytest.mark.parametrize('what, dx, y, z, rejected_for', [
    ('a row missed by 2e-9', [0, 2e-9], Y, Z, 'primal residual'),
    ('a bound missed by 2e-9', [2 + 2e-9, -2], [1.5, -0.5], Z, 'primal residual'),
    ('a multiplier off by 2e-9', [0, 0], [1.5 + 2e-9, -0.5], Z, 'dual residual'),
    ('z pushing the infinite side of x2', [0, 0], [1, 0], [0, 1], 'sign violation'),
    ('y pushing the infinite side of LIM', [0, 0], [-1, -3], [5, 0], 'sign violation'),
    ('signs right, not complementary', [0, 0], [1, -1], [1, 0], 'dual objective'),
])
def test_a_wrong_answer_is_rejected(what, dx, y, z, rejected_for):
    p = mpsfile.read('tiny', render(TINY, True))
    reasons = qpcheck.rejections(qpcheck.measure(p, X + np.array(dx), np.array(y, float), np.array(z, float)),
                                 -6.5, proves_optimality=True)
    assert any(r.startswith(rejected_for) for r in reasons), (what, reasons)


def test_residuals_within_the_tolerance_pass():
    p = mpsfile.read('tiny', render(TINY, True))
    m = qpcheck.measure(p, X + np.array([0, 5e-10]), Y + np.array([5e-10, 0]), Z)
    assert 0 < m.primal <= 1e-9 and 0 < m.dual <= 1e-9
    assert qpcheck.accepted(m, -6.5, proves_optimality=True)


# No x: x1 + x2 ≤ 1 and x1 + x2 ≥ 3, 0 ≤ x1 ≤ 10, x2 ≥ −5.
INFEASIBLE = ['NAME', 'ROWS', ('N', 'COST'), ('L', 'LOW'), ('G', 'HIGH'), 'COLUMNS',
              ('', 'X1', 'LOW', '1', 'HIGH', '1'), ('', 'X2', 'LOW', '1', 'HIGH', '1'),
              'RHS', ('', 'RHS', 'LOW', '1', 'HIGH', '3'),
              'BOUNDS', ('UP', 'BND', 'X1', '10'), ('LO', 'BND', 'X2', '-5'), 'ENDATA']


@pytest.mark.parametrize('what, y, z, proves', [
    ('the two rows', [1, -1], [0, 0], True),
    ('the two rows, scaled down', [1e-6, -1e-6], [0, 0], True),
    ('bound multipliers absorbing A\'y on finite bounds', [1, -0.9], [-0.1, -0.1], True),
    ('A\'y + z off by 5e-10 of the size', [1, -1 + 5e-10], [0, 0], True),
    ('A\'y + z off by 2e-9 of the size', [1, -1 + 2e-9], [0, 0], False),
    ('A\'y not cancelled', [1, -0.9], [-0.1, 0], False),
    ('a positive support', [1, -0.2], [-0.8, -0.8], False),
    ('a multiplier on an infinite side', [-1, 1], [0, 0], False),
    ('zero', [0, 0], [0, 0], False),
])
def test_an_infeasibility_certificate_is_proved_or_rejected(what, y, z, proves):
    p = mpsfile.read('infeasible', render(INFEASIBLE, True))
    f = qpcheck.farkas(p, np.array(y, float), np.array(z, float))
    assert qpcheck.proves_infeasibility(f) == proves, (what, f)


def write_solution(path, status, x=(), y=(), z=(), farkas_y=(), farkas_z=()):
    with open(path, 'w') as f:
        f.write('dorvqp-solution 1\nproblem T\nstatus %s\n' % status)
        for key, v in (('x', x), ('y', y), ('z', z), ('farkas_y', farkas_y), ('farkas_z', farkas_z)):
            f.writelines('%s %d %.17g\n' % (key, k, e) for k, e in enumerate(v))
        f.write('end\n')


def done(wall_s=1.0, killed=False):
    return runner.Run(None if killed else 0, '', '', wall_s, killed)


@pytest.mark.parametrize('what, claim, run, vectors, expected, checked, solved, note', [
    ('checked optimum', ('optimal', -6.5), done(), (X, Y, Z), ('optimal', -6.5), True, True, ''),
    ('claims optimal, x off', ('optimal', -6.5), done(), (X + [0, 1e-6], Y, Z), ('optimal', -6.5), True, False,
     'primal residual'),
    ('right, over the limit', ('optimal', -6.5), done(11.0), (X, Y, Z), ('optimal', -6.5), True, False, 'over the'),
    ('killed', ('optimal', -6.5), done(15.0, True), (X, Y, Z), ('optimal', -6.5), True, False, 'killed'),
    ('another status', ('time_limit', -6.5), done(), (X, Y, Z), ('optimal', -6.5), True, False, 'status'),
    ('a peer at its word', ('optimal', -6.5), done(), None, ('optimal', -6.5), False, True, ''),
    ('a peer off', ('optimal', -6.49), done(), None, ('optimal', -6.5), False, False, 'objective'),
    ('a refusal expected', ('bad_input', None), done(), None, ('bad_input', None), True, True, ''),
])
def test_an_lp_run_is_judged(tmp_path, what, claim, run, vectors, expected, checked, solved, note):
    path = str(tmp_path / 'solution.txt')
    if vectors:
        write_solution(path, claim[0], *vectors)
    o = lprun.judge(lpsolvers.Claim(claim[0], claim[1], 0.5, ''), run, 10.0, expected,
                    lambda: mpsfile.read('tiny', render(TINY, True)), path, checked)
    assert o.solved == solved and note in o.note, (what, o)


@pytest.mark.parametrize('farkas_y, solved', [([1, -1], True), ([1, -0.2], False), ([], False)])
def test_a_claimed_infeasibility_needs_its_certificate(tmp_path, farkas_y, solved):
    path = str(tmp_path / 'solution.txt')
    z = [0, 0] if farkas_y == [1, -1] else [-0.8, -0.8]
    write_solution(path, 'primal_infeasible', [0, 0], [0, 0], [0, 0], farkas_y, z if farkas_y else [])
    o = lprun.judge(lpsolvers.Claim('primal_infeasible', None, 0.1, ''), done(), 10.0, ('primal_infeasible', None),
                    lambda: mpsfile.read('infeasible', render(INFEASIBLE, True)), path, True)
    assert o.solved == solved, o


def test_a_missing_solution_file_is_not_solved(tmp_path):
    o = lprun.judge(lpsolvers.Claim('optimal', -6.5, 0.5, ''), done(), 10.0, ('optimal', -6.5),
                    lambda: mpsfile.read('tiny', render(TINY, True)), str(tmp_path / 'none.txt'), True)
    assert not o.solved and o.note


@pytest.mark.parametrize('stdout, status, objective', [
    ('Optimal objective -464.7531429 - 8 iterations time 0.002, Presolve 0.00\n', 'optimal', -464.7531429),
    ('Primal infeasible - objective value 0\nPrimalInfeasible objective 0 - 0 iterations time 0.012\n',
     'primal_infeasible', 0.0),
    ('There were 1 errors on input\n** Current model not valid\n', 'bad_input', None),
])
def test_clp_output_is_read(stdout, status, objective):
    c = lpsolvers.read_clp(runner.Run(0, stdout, '', 0.01, False))
    assert (c.status, c.objective) == (status, objective)


@pytest.mark.parametrize('stdout, solution, status, objective', [
    ('OPTIMAL LP SOLUTION FOUND\nTime used:   0.1 secs\n', 's bas 2 3 f f -6.5\n', 'optimal', -6.5),
    ('OPTIMAL SOLUTION FOUND\nTime used:   0.0 secs\n', 's ipt 2 3 o -6.25\n', 'optimal', -6.25),
    ('LP HAS NO PRIMAL FEASIBLE SOLUTION\n', 's bas 2 3 u u 0\n', 'primal_infeasible', None),
    ('PROBLEM HAS NO FEASIBLE PRIMAL/DUAL SOLUTION\n', '', 'infeasible_or_unbounded', None),
    ('TIME LIMIT EXCEEDED; SEARCH TERMINATED\n', '', 'time_limit', None),
    ('NO CONVERGENCE; SEARCH TERMINATED\n', '', 'numerical_error', None),
    ('x.mps:2: invalid indicator record\nMPS file processing error\n', '', 'bad_input', None),
])
def test_glpk_output_is_read(tmp_path, stdout, solution, status, objective):
    path = str(tmp_path / 'glpk.sol')
    with open(path, 'w') as f:
        f.write('c comment\n' + solution)
    c = lpsolvers.read_glpk(runner.Run(0, stdout, '', 0.01, False), path)
    assert (c.status, c.objective) == (status, objective)


@pytest.mark.parametrize('run, status', [
    (runner.Run(2, '', 'dorvqp: x.mps:3: NaN in COLUMNS\n', 0.01, False), 'bad_input'),
    (runner.Run(1, 'status=primal_infeasible obj=nan iters=9 time_s=0.1 pres=0 dres=0\n', '', 0.2, False),
     'primal_infeasible'),
    (runner.Run(-6, '', 'abort\n', 0.2, False), 'crashed'),
])
def test_a_final_line_or_a_refusal_is_read(run, status):
    assert lpsolvers.read_final_line(run).status == status


@pytest.mark.parametrize('records, objective', [(TINY, -6.5), (TINY_MAX, 6.5)])
def test_scipy_gets_the_lp_as_read(records, objective):
    from scipy.optimize import linprog
    import scipy_highs_solve
    p = mpsfile.read('tiny', render(records, True))
    c, A_ub, b_ub, A_eq, b_eq, bounds = scipy_highs_solve.linprog_form(p)
    done = linprog(c, A_ub=A_ub, b_ub=b_ub, A_eq=A_eq, b_eq=b_eq, bounds=bounds, method='highs-ds')
    assert done.status == 0
    assert qpcheck.measure(p, done.x[:p.n], np.zeros(p.m), np.zeros(0)).objective == pytest.approx(objective)


def installed_peers():
    """The peers whose programs are here, each with the harness's own command line."""
    import shutil
    paths = collections.namedtuple('Paths', 'dorvqp dorvqp_b clp glpsol node')('', '', 'clp', 'glpsol', 'node')
    known = lpsolvers.solvers(paths)
    wanted = {'clp-barrier': 'clp', 'clp-dual': 'clp', 'glpk-simplex': 'glpsol', 'glpk-interior': 'glpsol'}
    if os.path.exists(os.path.join(lpsolvers.NODE_FOLDER, 'node_modules', 'highs')):
        wanted.update({'highs-wasm-ipm': 'node', 'highs-wasm-simplex': 'node'})
    # GLPK takes the objective row's RHS as the constant itself, not its
    # negation (as on e226): -7.5 here.
    objective = {'glpk-simplex': -7.5, 'glpk-interior': -7.5}
    found = [pytest.param(known[s], objective.get(s, -6.5), id=s) for s, program in wanted.items()
             if shutil.which(program)]
    return found or [pytest.param(None, None, marks=pytest.mark.skip('no peer solver installed'))]


@pytest.mark.parametrize('solver, objective', installed_peers())
def test_a_peer_solves_the_tiny_lp_through_its_command_line(tmp_path, solver, objective):
    path = str(tmp_path / 'tiny.mps')
    with open(path, 'w') as f:
        f.write(render(TINY, True))
    solution = str(tmp_path / 'solution.txt')
    claim = solver.read(runner.run(solver.command(path, solution, '10'), 10.0), solution)
    assert claim.status == 'optimal' and claim.objective == pytest.approx(objective, abs=1e-6), claim
