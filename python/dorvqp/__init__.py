"""dorvqp: a primal-dual interior-point solver for convex QPs,

    minimise 1/2 x'Px + q'x + r  subject to  l <= A x <= u,  lb <= x <= ub,

on scipy.sparse matrices and numpy vectors, and the sparse symmetric
indefinite LDL' factorisation it is built on.

    solve(P, q, A, l, u, lb=None, ub=None, r=0.0, **settings) -> Result
    solve_qp(P, q, G, h, A, b, lb, ub, **settings) -> x or None (qpsolvers' convention)
    read(path) -> Problem, the arguments of solve
    LDL(K): .solve(b), .inertia, .rank, .refactor(values)

The GIL is released while the library works; the library itself runs one
call at a time, whichever thread makes it.
"""

from ._dorvqp import Error, Result, default_settings
from ._ldl import LDL
from ._qpsolvers import solve_qp
from ._read import Problem, read
from ._solve import solve

__all__ = ["Error", "LDL", "Problem", "Result", "default_settings", "read", "solve", "solve_qp"]
