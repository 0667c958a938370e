"""The GIL is released while the library works, and Ctrl-C (or another
exception from Python during a solve) stops the solve."""

import os
import signal
import sys
import threading
import time

import pytest

import dorvqp
from conftest import load, qp_directory, shared, small_qp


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
    # Seconds of work (CONT-101 takes 8 iterations); Ctrl-C comes after a
    # fifth of a second, while the GIL is released.
    problem = dorvqp.read(shared("qp", "CONT-101"))
    timer = threading.Timer(0.2, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    try:
        r = dorvqp.solve(*problem)
    finally:
        timer.cancel()
    assert r.status == "interrupted"
    assert r.iters < 8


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
