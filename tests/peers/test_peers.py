"""The peers harness's own judgement in QP mode: the check of an answer on the
original data, the solution file it reads, the outcome of a run; and the
peer runners' multipliers in dorvqp's sign convention (run only where the
runner is built or CVXOPT installed). The LP mode's are in test_lp_harness.py.

The fixture, solved by hand:
    minimise ½ xᵀ[2 1; 1 2]x − x1 − x2 + 0.5
    s.t.  x1 + x2 = 0.4,  a x1 within the side that makes x1 ≤ 0.1,
          −x2 ≤ 0,  x1 − x2 free
optimum x = (0.1, 0.3), objective 0.23; P x + q = (−0.5, −0.3), so the
equality row takes y = 0.3 and the x1 row the 0.2 left, divided by its entry."""
import importlib.util
import os
import subprocess
import sys

import numpy as np
import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'peers'))
import qpcheck  # noqa: E402
import qpfiles  # noqa: E402
import qprun  # noqa: E402
import runner  # noqa: E402

INF = 1e20
X = np.array([0.1, 0.3])
OBJECTIVE = 0.23
# The x1 row: (entry, l, u) and the multiplier it takes at the optimum.
BOUND_ROWS = {
    'upper': ((1.0, -INF, 0.1), 0.2),
    'negative_entry': ((-1.0, -0.1, INF), -0.2),
    'scaled': ((2.0, -INF, 0.2), 0.1),
    'fixed': ((1.0, 0.1, 0.1), 0.2),
}


def write_problem(folder, bound_row):
    entry, lo, up = bound_row
    os.makedirs(folder)
    with open(os.path.join(folder, 'P.mtx'), 'w') as f:
        f.write('%%MatrixMarket matrix coordinate real symmetric\n2 2 3\n1 1 2\n2 1 1\n2 2 2\n')
    with open(os.path.join(folder, 'A.mtx'), 'w') as f:
        f.write('%%%%MatrixMarket matrix coordinate real general\n%% comment\n4 2 6\n'
                '1 1 1\n2 1 %r\n4 1 1\n1 2 1\n3 2 -1\n4 2 -1\n' % entry)
    for name, values in (('q', [-1, -1]), ('l', [0.4, lo, -INF, -INF]), ('u', [0.4, up, 0, INF])):
        with open(os.path.join(folder, name + '.mtx'), 'w') as f:
            f.write('%%%%MatrixMarket matrix array real general\n%d 1\n' % len(values))
            f.writelines('%r\n' % v for v in values)
    with open(os.path.join(folder, 'r.txt'), 'w') as f:
        f.write('0.5\n')
    return folder


@pytest.fixture
def problem(tmp_path):
    return qpfiles.read_problem(write_problem(str(tmp_path / 'TINY'), BOUND_ROWS['upper'][0]))


def optimal_y(case='upper'):
    return np.array([0.3, BOUND_ROWS[case][1], 0.0, 0.0])


def test_the_optimum_is_accepted(problem):
    m = qpcheck.measure(problem, X, optimal_y(), np.zeros(0))
    assert m.objective == pytest.approx(OBJECTIVE, abs=1e-15)
    assert max(m.primal, m.dual, m.sign) <= 1e-15
    assert qpcheck.accepted(m, OBJECTIVE)


@pytest.mark.parametrize('what, dx, dy, dz, measure_off', [
    ('x1 past its bound', [2e-9, -2e-9], [0, 0, 0, 0], None, 'primal'),
    ('equality row missed', [1e-8, 0], [0, 0, 0, 0], None, 'primal'),
    ('bound multiplier of the wrong sign', [0, 0], [0, -0.4, 0, 0], None, 'dual'),
    ('multiplier a little off', [0, 0], [2e-9, 0, 0, 0], None, 'dual'),
    ('z pushes a bound that is not there', [0, 0], [0, 0, 0, 0], [2e-9, 0], 'dual'),
])
def test_a_tampered_answer_is_rejected(problem, what, dx, dy, dz, measure_off):
    z = np.zeros(0) if dz is None else np.array(dz)
    m = qpcheck.measure(problem, X + np.array(dx), optimal_y() + np.array(dy), z)
    assert getattr(m, measure_off) > qpcheck.RESIDUAL_TOLERANCE, what
    assert not qpcheck.accepted(m, OBJECTIVE), what


@pytest.mark.parametrize('row, value', [(2, -1e-3), (3, 1e-3), (3, -1e-3)])
def test_a_multiplier_on_a_missing_side_is_a_sign_violation(problem, row, value):
    y = optimal_y()
    y[row] = value
    assert qpcheck.measure(problem, X, y, np.zeros(0)).sign == pytest.approx(1e-3)


@pytest.mark.parametrize('reference, ok', [
    (OBJECTIVE, True), (OBJECTIVE + 5e-7, True), (OBJECTIVE + 5e-6, False), (None, False),
    (OBJECTIVE * 1e7, False), (-OBJECTIVE, False),
])
def test_the_objective_is_held_to_the_reference(problem, reference, ok):
    assert qpcheck.accepted(qpcheck.measure(problem, X, optimal_y(), np.zeros(0)), reference) == ok


def test_the_objective_tolerance_is_relative_above_one():
    assert qpcheck.objective_error(1e8 + 50, 1e8) == pytest.approx(5e-7)
    assert qpcheck.objective_error(0.5 + 5e-7, 0.5) == pytest.approx(5e-7)


def test_wrong_lengths_are_refused(problem):
    with pytest.raises(ValueError):
        qpcheck.measure(problem, X, optimal_y()[:3], np.zeros(0))


def test_a_solution_file_reads_back_exactly(problem, tmp_path):
    path = str(tmp_path / 'solution.txt')
    y = optimal_y() + 1e-17
    qpfiles.write_solution(path, problem.name, 'optimal', OBJECTIVE, 7, 0.5, X, y, np.zeros(2))
    s = qpfiles.read_solution(path)
    assert s.status == 'optimal'
    assert np.array_equal(s.x, X) and np.array_equal(s.y, y) and np.array_equal(s.z, np.zeros(2))


@pytest.mark.parametrize('tamper', [
    lambda text: text.replace('dorvqp-solution 1', 'solution'),
    lambda text: text.replace('x 1 ', 'x 2 '),
    lambda text: text.replace('y 0 0.29', 'y 0 abc'),
    lambda text: text.replace('status optimal\n', ''),
])
def test_a_malformed_solution_file_is_refused(problem, tmp_path, tamper):
    path = str(tmp_path / 'solution.txt')
    qpfiles.write_solution(path, problem.name, 'optimal', OBJECTIVE, 7, 0.5, X, optimal_y(), np.zeros(2))
    with open(path) as f:
        text = f.read()
    with open(path, 'w') as f:
        f.write(tamper(text))
    with pytest.raises(qpfiles.BadFile):
        qpfiles.read_solution(path)


def final(status, seconds):
    return 'status=%s obj=0.23 iters=5 time_s=%r pres=0 dres=0 gap=0\n' % (status, seconds)


@pytest.mark.parametrize('what, run, tamper_x, solved', [
    ('correct within the limit', runner.Run(0, final('optimal', 1.0), '', 1.2, False), 0.0, True),
    ('right answer over the limit', runner.Run(1, final('time_limit', 11.0), '', 11.2, False), 0.0, False),
    ('killed', runner.Run(None, '', '', 20.0, True), 0.0, False),
    ('claims optimal, x off', runner.Run(0, final('optimal', 1.0), '', 1.2, False), 1e-6, False),
    ('no final line', runner.Run(-11, '', 'Segmentation fault', 0.1, False), 0.0, False),
])
def test_a_run_is_judged_on_its_file_and_its_time(tmp_path, what, run, tamper_x, solved):
    folder = write_problem(str(tmp_path / 'TINY'), BOUND_ROWS['upper'][0])
    path = str(tmp_path / 'solution.txt')
    qpfiles.write_solution(path, 'TINY', 'optimal', OBJECTIVE, 5, 1.0, X + tamper_x, optimal_y(), np.zeros(2))
    outcome = qprun.judge(folder, path, run, 10.0, OBJECTIVE)
    assert outcome.solved == solved, what
    assert outcome.time_s <= 10.0 or not solved, what


def test_a_missing_solution_file_is_not_solved(tmp_path):
    folder = write_problem(str(tmp_path / 'TINY'), BOUND_ROWS['upper'][0])
    outcome = qprun.judge(folder, str(tmp_path / 'none.txt'), runner.Run(0, final('optimal', 1.0), '', 1.0, False),
                          10.0, OBJECTIVE)
    assert not outcome.solved and outcome.note == 'no solution file'


def test_unknown_measures_read_as_nan():
    line = 'status=time_limit obj=unknown iters=0 time_s=0.01 pres=unknown dres=unknown gap=unknown\n'
    final = runner.final_line(line)
    assert final.status == 'time_limit' and np.isnan(final.objective) and final.iterations == 0


def peer_commands():
    commands = []
    ipopt = os.environ.get('DORV_IPOPT_QP', '')
    if ipopt and os.path.exists(ipopt):
        commands.append(pytest.param(lambda d, s: [ipopt, d, '--solution', s], id='ipopt'))
    if importlib.util.find_spec('cvxopt'):
        script = os.path.join(qprun.HERE, 'cvxopt_solve.py')
        commands.append(pytest.param(lambda d, s: [sys.executable, script, d, '--solution', s], id='cvxopt'))
    return commands or [pytest.param(None, marks=pytest.mark.skip('neither ipopt_qp nor CVXOPT available'))]


@pytest.mark.parametrize('command', peer_commands())
@pytest.mark.parametrize('case', sorted(BOUND_ROWS))
def test_a_peer_gives_multipliers_in_dorvqp_convention(tmp_path, command, case):
    folder = write_problem(str(tmp_path / 'TINY'), BOUND_ROWS[case][0])
    path = str(tmp_path / 'solution.txt')
    done = subprocess.run(command(folder, path), capture_output=True, text=True, timeout=60)
    assert runner.final_line(done.stdout) is not None, done.stderr
    s = qpfiles.read_solution(path)
    assert np.allclose(s.x, X, atol=1e-7)
    assert np.allclose(s.y, optimal_y(case), atol=1e-6)
    assert qpcheck.accepted(qpcheck.measure(qpfiles.read_problem(folder), s.x, s.y, s.z), OBJECTIVE)
