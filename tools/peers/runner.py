"""One solver process with a time limit, its final line, and the shifted
geometric mean the comparisons print."""
import collections
import math
import os
import re
import subprocess
import time

# A solver that honours the limit itself gets this much longer before it is
# killed, so that its own time_limit answer (and solution file) survives.
GRACE_S = 10.0

FINAL_LINE = re.compile(r'status=(\S+) obj=(\S+) iters=(\S+) time_s=(\S+) pres=(\S+) dres=(\S+)')

Run = collections.namedtuple('Run', 'returncode stdout stderr wall_s killed')
Final = collections.namedtuple('Final', 'status objective iterations time_s')


def run(command, limit_s):
    """Runs command with one BLAS thread; killed after limit_s + GRACE_S."""
    env = dict(os.environ, OPENBLAS_NUM_THREADS='1', OMP_NUM_THREADS='1')
    start = time.perf_counter()
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=limit_s + GRACE_S, env=env)
    except subprocess.TimeoutExpired as e:
        def text(output):
            return output.decode(errors='replace') if isinstance(output, bytes) else output or ''
        return Run(None, text(e.stdout), text(e.stderr), time.perf_counter() - start, True)
    return Run(done.returncode, done.stdout, done.stderr, time.perf_counter() - start, False)


def final_line(stdout):
    """The last 'status=... obj=... iters=... time_s=...' line, or None."""
    for line in reversed(stdout.splitlines()):
        found = FINAL_LINE.search(line)
        if found:
            status, obj, iters, time_s = found.groups()[:4]
            return Final(status, float(obj), int(iters), float(time_s))
    return None


def shifted_geometric_mean(times, shift):
    if not times:
        return math.nan
    return math.exp(sum(math.log(t + shift) for t in times) / len(times)) - shift
