"""One solver process with a time limit, its final line, and the shifted
geometric mean the comparisons print."""
import collections
import math
import os
import re
import signal
import subprocess
import threading
import time

# A solver that honours the limit itself gets this much longer (at least
# GRACE_S, or GRACE_SHARE of the limit) before it is killed, so that its own
# time_limit answer (and solution file) survives.
GRACE_S = 10.0
GRACE_SHARE = 0.1

FINAL_LINE = re.compile(r'status=(\S+) obj=(\S+) iters=(\S+) time_s=(\S+) pres=(\S+) dres=(\S+)')

# One thread in every library a solver may use.
ONE_THREAD = {name: '1' for name in ('OPENBLAS_NUM_THREADS', 'OMP_NUM_THREADS', 'MKL_NUM_THREADS',
                                     'GOTO_NUM_THREADS', 'BLIS_NUM_THREADS', 'UV_THREADPOOL_SIZE')}

Run = collections.namedtuple('Run', 'returncode stdout stderr wall_s killed')
Final = collections.namedtuple('Final', 'status objective iterations time_s')


# The process groups still running, for stop_all.
_running = set()
_lock = threading.Lock()


def stop_all():
    """Kills every solver still running (the harness is interrupted: its
    solvers run in sessions of their own, which Ctrl-C does not reach)."""
    with _lock:
        for pid in _running:
            try:
                os.killpg(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


def kill_after(limit_s):
    return limit_s + max(GRACE_S, GRACE_SHARE * limit_s)


def run(command, limit_s):
    """Runs command with one thread, in a session of its own; the whole
    session is killed after kill_after(limit_s). wall_s is the whole process's."""
    env = dict(os.environ, **ONE_THREAD)
    start = time.perf_counter()
    with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env,
                          errors='replace', start_new_session=True) as process:
        with _lock:
            _running.add(process.pid)
        try:
            stdout, stderr = process.communicate(timeout=kill_after(limit_s))
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            stdout, stderr = process.communicate()
            return Run(None, stdout or '', stderr or '', time.perf_counter() - start, True)
        finally:
            with _lock:
                _running.discard(process.pid)
    return Run(process.returncode, stdout, stderr, time.perf_counter() - start, False)


def measure(text):
    """A measure of the final line: dorvqp prints 'unknown' for one it does not
    have (before the first iterate, or the objective of an infeasible run)."""
    return math.nan if text == 'unknown' else float(text)


def final_line(stdout):
    """The last 'status=... obj=... iters=... time_s=...' line, or None."""
    for line in reversed(stdout.splitlines()):
        found = FINAL_LINE.search(line)
        if found:
            status, obj, iters, time_s = found.groups()[:4]
            return Final(status, measure(obj), int(iters), float(time_s))
    return None


def shifted_geometric_mean(times, shift):
    if not times:
        return math.nan
    return math.exp(sum(math.log(t + shift) for t in times) / len(times)) - shift
