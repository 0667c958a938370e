"""dorvqp.Solver: re-solves after each kind of update against fresh solves of
the same data, updates refused, cancel, and Solvers on threads."""

import concurrent.futures
import threading
import time

import numpy as np
import pytest
import scipy.sparse as sp

import dorvqp
from conftest import load, qp_directory, shared, small_qp


def problem(name):
    p = load(qp_directory(name))
    return {k: p[k] for k in ["P", "q", "A", "l", "u", "r"]}


def relaxed(side, sign):
    finite = np.isfinite(side) & (np.abs(side) < 1e19)
    return np.where(finite, side + sign * 1e-3 * (1 + np.abs(side)), side)


# Each: the keywords of update, and the problem they make, from a problem.
UPDATES = {
    "q": lambda p: ({"q": p["q"] * 1.01 + 0.01}, {"q": p["q"] * 1.01 + 0.01}),
    "r": lambda p: ({"r": p["r"] + 2.5}, {"r": p["r"] + 2.5}),
    "sides": lambda p: ({"l": relaxed(p["l"], -1), "u": relaxed(p["u"], 1)},
                        {"l": relaxed(p["l"], -1), "u": relaxed(p["u"], 1)}),
    "bounds": lambda p: ({"lb": np.full(p["q"].size, -50.0), "ub": np.full(p["q"].size, 50.0)},
                         {"lb": np.full(p["q"].size, -50.0), "ub": np.full(p["q"].size, 50.0)}),
    "Px data": lambda p: ({"Px": sp.csc_matrix(p["P"]).data * 1.5}, {"P": p["P"] * 1.5}),
    "Px matrix": lambda p: ({"Px": p["P"] * 2.0}, {"P": p["P"] * 2.0}),
    "Ax data": lambda p: ({"Ax": sp.csc_matrix(p["A"]).data * 1.001}, {"A": p["A"] * 1.001}),
}


@pytest.mark.parametrize("update", sorted(UPDATES))
@pytest.mark.parametrize("name", ["HS21", "HS76", "GENHS28"])
def test_a_re_solve_after_an_update_matches_a_fresh_solve(name, update):
    p = problem(name)
    solver = dorvqp.Solver(**p)
    first = solver.solve()
    fresh = dorvqp.solve(**p)
    assert (first.status, first.iters) == (fresh.status, fresh.iters)
    assert first.x.tobytes() == fresh.x.tobytes()
    keywords, changed = UPDATES[update](p)
    solver.update(**keywords)
    again, fresh = solver.solve(), dorvqp.solve(**{**p, **changed})
    assert again.status == fresh.status
    assert abs(again.obj - fresh.obj) <= 1e-9 * max(1.0, abs(fresh.obj))


def test_an_update_that_makes_no_valid_problem_is_refused_and_changes_nothing():
    p = small_qp()
    solver = dorvqp.Solver(**p)
    before = solver.solve()
    with pytest.raises(ValueError):
        solver.update(q=[1.0])
    with pytest.raises(dorvqp.Error):
        solver.update(l=p["u"] + 1.0)
    with pytest.raises(dorvqp.Error, match="pattern"):
        solver.update(Px=sp.eye(2))   # P was given whole: a diagonal is another pattern
    with pytest.raises(dorvqp.Error):
        solver.update(Ax=np.ones(2))
    # The same problem again (from the last point: equal to rounding).
    after = solver.solve()
    assert after.status == before.status
    assert np.allclose(after.x, before.x, rtol=1e-12, atol=1e-12)


def test_cancel_ends_a_solve_on_another_thread_and_is_used_up():
    solver = dorvqp.Solver(*dorvqp.read(shared("qp", "CONT-201")))
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        running = pool.submit(solver.solve)
        time.sleep(0.2)
        solver.cancel()
        r = running.result()
    assert r.status == "interrupted"
    assert r.iters < 9
    small = dorvqp.Solver(**small_qp())
    small.cancel()
    assert small.solve().status == "interrupted"
    assert small.solve().status == "optimal"


def test_solvers_on_threads_at_once_give_their_results_alone():
    names = ["HS21", "HS76", "GENHS28"] * 2
    alone = [dorvqp.Solver(**problem(n)).solve() for n in names]
    solvers = [dorvqp.Solver(**problem(n)) for n in names]
    with concurrent.futures.ThreadPoolExecutor(len(solvers)) as pool:
        together = list(pool.map(lambda s: s.solve(), solvers))
    for a, t in zip(alone, together):
        assert (a.status, a.iters, a.x.tobytes()) == (t.status, t.iters, t.x.tobytes())
