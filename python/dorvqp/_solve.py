"""dorvqp.solve: the user's arrays to the solver."""

import threading

import numpy as np

from . import _convert, _dorvqp


def solve(P, q, A, l, u, lb=None, ub=None, r=0.0, maximize=False, cancel=None, **settings):
    """Solve  minimise 1/2 x'Px + q'x + r  subject to  l <= A x <= u,
    lb <= x <= ub  (maximise instead with maximize=True).

    P (n x n) and A (m x n): scipy.sparse matrices of any format or dense
    arrays; None for P is an LP, None for A no rows. P may hold its lower
    triangle, its upper triangle or both: an entry (i, j) stands for (j, i)
    too, and where both are given they must agree. q, l, u, lb, ub: vectors;
    a bound of +-inf or beyond +-9e19 (the files' 1e20) is none, and so is
    each of l, u, lb, ub given as None. Settings by keyword
    (dorvqp.default_settings() lists them; an unknown one or one of the wrong
    type raises TypeError, one out of its range dorvqp.Error naming the
    field of the C++ Settings):
    tolerance, gap_tolerance, time_limit (s, 0 for none), max_iter, verbose
    (the log on sys.stdout), ...

    Returns a Result: status, x, y, z, obj, iters, time, pres, dres, gap and
    the certificate of an infeasible problem (certificate_y, certificate_z)
    or of an unbounded one (direction). Raises dorvqp.Error (a ValueError)
    for bad input. Ctrl-C ends the solve with status 'interrupted', and so
    does cancel.cancel() from another thread with cancel a CancelToken.
    Solves on different threads run at the same time.
    """
    q = _convert.vector("q", q)
    n = q.size
    P = _convert.empty(n, n) if P is None else _convert.csc("P", P)
    A = _convert.empty(0, n) if A is None else _convert.csc("A", A)
    bounded = lb is not None or ub is not None
    return _dorvqp.solve(
        P, q, A, _convert.bound("l", l, A[0], -np.inf), _convert.bound("u", u, A[0], np.inf),
        _convert.bound("lb", lb, n, -np.inf) if bounded else np.zeros(0),
        _convert.bound("ub", ub, n, np.inf) if bounded else np.zeros(0),
        float(r), bool(maximize), settings,
        threading.current_thread() is threading.main_thread(), cancel)
