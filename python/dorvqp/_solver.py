"""dorvqp.Solver: a problem set up once and solved again after its data
change."""

import threading

import numpy as np

from . import _convert, _dorvqp


class Solver:
    """Solver(P, q, A, l, u, lb=None, ub=None, r=0.0, maximize=False, **settings)

    The arguments and settings of dorvqp.solve. The set-up (checks, normal
    form, scaling, the KKT pattern and its factor object's analysis) is done
    here once; .solve() solves the problem as it stands, and the analysis
    serves every solve whose KKT pattern is the same (an update that changes
    it, such as a row losing both sides, gets a new one at its solve). A
    re-solve starts from the last optimal point (setting warm_start_shift,
    0 for a fresh start).

        .solve() -> Result
        .update(q=None, l=None, u=None, lb=None, ub=None, r=None, Px=None, Ax=None)
        .cancel()   from any thread: the running solve (or the next) ends 'interrupted'

    Px and Ax are new values of P and A in the pattern given here: their CSC
    data arrays (P as converted here, both triangles if both were given), or
    matrices of the same pattern. One solve or update at a time per Solver;
    Solvers on different threads run at the same time. A Solver that was
    solving on another thread when the process forked is busy for good in
    the child.
    """

    def __init__(self, P, q, A, l, u, lb=None, ub=None, r=0.0, maximize=False, **settings):
        q = _convert.vector("q", q)
        self._n = n = q.size
        P = _convert.empty(n, n) if P is None else _convert.csc("P", P)
        A = _convert.empty(0, n) if A is None else _convert.csc("A", A)
        self._m = A[0]
        self._patterns = {"Px": P[2:4], "Ax": A[2:4]}
        self._bounded = lb is not None or ub is not None
        self._native = _dorvqp.Solver(
            P, q, A, _convert.bound("l", l, A[0], -np.inf), _convert.bound("u", u, A[0], np.inf),
            _convert.bound("lb", lb, n, -np.inf) if self._bounded else np.zeros(0),
            _convert.bound("ub", ub, n, np.inf) if self._bounded else np.zeros(0),
            float(r), bool(maximize), settings)

    def solve(self):
        """The problem as it stands; Ctrl-C (main thread) or .cancel() end it
        with status 'interrupted'."""
        return self._native.solve(threading.current_thread() is threading.main_thread())

    def update(self, q=None, l=None, u=None, lb=None, ub=None, r=None, Px=None, Ax=None):
        """New vectors (None keeps one), r, and values of P and A; raises
        dorvqp.Error, leaving the problem as it was, when they do not make a
        valid problem."""
        given = lambda name, value, length: None if value is None else _convert.vector(name, value, length)
        lb, ub = given("lb", lb, self._n), given("ub", ub, self._n)
        if (lb is not None or ub is not None) and not self._bounded:
            # The first bounds of a free x: the other side none.
            lb = np.full(self._n, -np.inf) if lb is None else lb
            ub = np.full(self._n, np.inf) if ub is None else ub
            self._bounded = True
        if any(v is not None for v in (q, l, u, lb, ub, r)):
            self._native.update_vectors(given("q", q, self._n), given("l", l, self._m), given("u", u, self._m),
                                        lb, ub, None if r is None else float(r))
        if Px is not None or Ax is not None:
            self._native.update_values(self._values("Px", Px), self._values("Ax", Ax))

    def cancel(self):
        self._native.cancel()

    def _values(self, name, given):
        """The data array of new values in the set-up's pattern (empty: unchanged)."""
        if given is None:
            return np.zeros(0)
        array = np.asarray(given) if not hasattr(given, "tocsc") else None
        if array is not None and array.ndim == 1:
            return _convert.vector(name, array)
        matrix = _convert.csc(name, given)
        indptr, indices = self._patterns[name]
        if not (np.array_equal(matrix[2], indptr) and np.array_equal(matrix[3], indices)):
            raise _dorvqp.Error(f"{name} does not have the pattern given at set-up")
        return matrix[4]
