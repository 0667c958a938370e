"""dorvqp: a primal-dual interior-point solver for convex QPs,

    minimise 1/2 x'Px + q'x + r  subject to  l <= A x <= u,  lb <= x <= ub,

on scipy.sparse matrices and numpy vectors, and the sparse symmetric
indefinite LDL' factorisation it is built on.

    solve(P, q, A, l, u, lb=None, ub=None, r=0.0, cancel=None, **settings) -> Result
    CancelToken(): .cancel() ends the solves given it, from any thread
    Solver(P, q, A, l, u, lb=None, ub=None, r=0.0, **settings): .solve(),
        .update(q=, l=, u=, lb=, ub=, r=, Px=, Ax=), .cancel(); set up once
    solve_qp(P, q, G, h, A, b, lb, ub, **settings) -> x or None (qpsolvers' convention)
    read(path, relax_integers=False) -> Problem, the arguments of solve (warnings: ReadWarning)
    LDL(K): .solve(b), .inertia, .rank, .refactor(values)

The GIL is released while the library works, and solves (and LDLs) on
different threads run at the same time.
"""

from ._dorvqp import CancelToken, Error, Result, default_settings
from ._ldl import LDL
from ._qpsolvers import solve_qp
from ._read import Problem, ReadWarning, read
from ._solve import solve
from ._solver import Solver

__all__ = ["CancelToken", "Error", "LDL", "Problem", "ReadWarning", "Result", "Solver", "default_settings", "read",
           "solve", "solve_qp"]
