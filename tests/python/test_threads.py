"""The GIL is released while the library works, solves on threads run at
the same time with the results they have alone, a CancelToken or Ctrl-C (or
another exception from Python during a solve) stops the solve, and a child
forked while a thread solves can solve."""

import concurrent.futures
import multiprocessing
import os
import signal
import sys
import threading
import time

import numpy as np
import pytest
import scipy.sparse as sp

import dorvqp
from conftest import SHARED, load, qp_directory, shared, small_qp


def largest_pause_of_the_main_thread(work):
    """Runs work() on another thread while this one keeps taking times; the
    longest stretch without a time is how long this thread could not run."""
    done = threading.Event()
    outcome = {}

    def run():
        outcome["value"] = work()
        done.set()

    worker = threading.Thread(target=run)
    last, pause = time.perf_counter(), 0.0
    worker.start()
    while not done.is_set():
        now = time.perf_counter()
        pause, last = max(pause, now - last), now
    worker.join()
    return pause, outcome["value"]


def test_the_main_thread_runs_during_a_solve_and_a_factorisation():
    shared("qp")
    p = load(qp_directory("QSHIP04S"))

    def solve():
        start = time.perf_counter()
        r = dorvqp.solve(p["P"], p["q"], p["A"], p["l"], p["u"])
        return r, time.perf_counter() - start

    pause, (r, seconds) = largest_pause_of_the_main_thread(solve)
    assert r.status == "optimal"
    # Held through the solve, the GIL would stop this thread for all of it.
    assert pause < 0.5 * seconds

    import scipy.io
    K = scipy.io.mmread(str(shared("kkt", "QSHELL-ipm.mtx")))

    def factor():
        start = time.perf_counter()
        dorvqp.LDL(K)
        return time.perf_counter() - start

    pause, seconds = largest_pause_of_the_main_thread(factor)
    assert pause < 0.5 * seconds


class Stdout:
    """sys.stdout that runs `action` when the solver's log has given a few lines."""

    def __init__(self, action, after=3):
        self.lines, self.action, self.after = [], action, after

    def write(self, text):
        self.lines.append(text)
        if len(self.lines) == self.after:
            self.action()

    def flush(self):
        pass


def solve_with_stdout(monkeypatch, stdout, problem):
    monkeypatch.setattr(sys, "stdout", stdout)
    return dorvqp.solve(**problem, verbose=True)


def test_ctrl_c_while_the_library_works_interrupts_the_solve():
    # Seconds of work (CONT-201 takes 9 iterations); Ctrl-C comes after a
    # fifth of a second, while the GIL is released.
    problem = dorvqp.read(shared("qp", "CONT-201"))
    timer = threading.Timer(0.2, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    try:
        r = dorvqp.solve(*problem)
    finally:
        timer.cancel()
    assert r.status == "interrupted"
    assert r.iters < 9


def test_ctrl_c_in_the_log_interrupts_the_solve(monkeypatch):
    p = load(qp_directory("QAFIRO"))
    problem = {k: p[k] for k in ["P", "q", "A", "l", "u"]}
    full = dorvqp.solve(**problem)
    stdout = Stdout(lambda: os.kill(os.getpid(), signal.SIGINT))
    r = solve_with_stdout(monkeypatch, stdout, problem)
    assert r.status == "interrupted"
    assert r.iters < full.iters
    assert r.x.shape == full.x.shape


def test_an_exception_from_python_during_a_solve_stops_it_and_is_raised(monkeypatch):
    def fail():
        raise RuntimeError("stdout is gone")

    with pytest.raises(RuntimeError, match="stdout is gone"):
        solve_with_stdout(monkeypatch, Stdout(fail), small_qp())

    class Alarm(Exception):
        pass

    def handler(signum, frame):
        raise Alarm()

    previous = signal.signal(signal.SIGUSR1, handler)
    try:
        with pytest.raises(Alarm):
            solve_with_stdout(monkeypatch, Stdout(lambda: os.kill(os.getpid(), signal.SIGUSR1)), small_qp())
    finally:
        signal.signal(signal.SIGUSR1, previous)


def test_solves_on_threads_at_once_give_their_results_alone():
    names = ["HS21", "HS76", "GENHS28"]
    if SHARED.exists():
        names += ["QAFIRO", "CVXQP1_S", "QPCBLEND", "DUALC1"]
    problems = [load(qp_directory(name)) for name in names] * 2
    alone = [dorvqp.solve(**p) for p in problems]
    with concurrent.futures.ThreadPoolExecutor(len(problems)) as pool:
        together = list(pool.map(lambda p: dorvqp.solve(**p), problems))
    for a, t in zip(alone, together):
        assert (a.status, a.iters) == (t.status, t.iters)
        for v in ("x", "y", "z"):
            assert getattr(a, v).tobytes() == getattr(t, v).tobytes()


def test_ldls_on_threads_at_once_give_their_solutions_alone():
    K = sp.csc_matrix(np.array([[4.0, 1.0, 0.0], [1.0, -3.0, 2.0], [0.0, 2.0, 5.0]]))
    b = np.arange(3.0)
    alone = dorvqp.LDL(K).solve(b)
    ldl = dorvqp.LDL(K)
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        # One LDL shared by the threads takes turns; new ones run at once.
        shared_one = list(pool.map(lambda _: ldl.solve(b), range(8)))
        own = list(pool.map(lambda _: dorvqp.LDL(K).solve(b), range(8)))
    for x in shared_one + own:
        assert x.tobytes() == alone.tobytes()


def test_a_cancel_token_ends_a_solve_on_another_thread():
    problem = dorvqp.read(shared("qp", "CONT-201"))
    token = dorvqp.CancelToken()
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        start = time.perf_counter()
        running = pool.submit(dorvqp.solve, *problem, cancel=token)
        time.sleep(0.2)
        token.cancel()
        cancelled_at = time.perf_counter()
        r = running.result()
        ended_after = time.perf_counter() - cancelled_at
    assert token.cancelled
    assert r.status == "interrupted"
    assert r.iters < 9
    # Within one factorisation (a fraction of a second on CONT-201), not at
    # the end of the solve.
    assert ended_after < max(2.0, 0.5 * (cancelled_at - start + ended_after))
    token.reset()
    assert not token.cancelled
    assert dorvqp.solve(**small_qp(), cancel=token).status == "optimal"


def solve_in_child(problem, answer):
    answer.send(dorvqp.solve(**problem).x.tobytes())


def test_a_child_forked_while_a_thread_solves_can_solve():
    busy = dorvqp.read(shared("qp", "CONT-201"))
    small = load(qp_directory("HS21"))
    expected = dorvqp.solve(**small).x.tobytes()
    token = dorvqp.CancelToken()
    context = multiprocessing.get_context("fork")
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        running = pool.submit(dorvqp.solve, *busy, cancel=token)
        try:
            for _ in range(3):
                time.sleep(0.1)
                mine, theirs = context.Pipe()
                child = context.Process(target=solve_in_child, args=(small, theirs))
                child.start()
                assert mine.poll(30), "the forked child did not answer"
                assert mine.recv() == expected
                child.join(30)
                assert child.exitcode == 0
        finally:
            token.cancel()
            running.result()
