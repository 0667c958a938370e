"""solve_qp in the convention of the qpsolvers package."""

import numpy as np
import scipy.sparse as sp

from . import _convert
from ._solve import solve


def _rows(name, matrix, n):
    """matrix as a sparse matrix of n columns (a vector is one row)."""
    if not sp.issparse(matrix):
        matrix = _convert.real_array(name, matrix)
        if matrix.ndim == 1:
            matrix = matrix.reshape(1, -1)
    if matrix.ndim != 2 or matrix.shape[1] != n:
        raise ValueError(f"{name} must have {n} columns, got shape {matrix.shape}")
    return sp.csc_matrix(matrix, dtype=np.float64)


def solve_qp(P, q, G=None, h=None, A=None, b=None, lb=None, ub=None,
             initvals=None, **settings):
    """x minimising 1/2 x'Px + q'x subject to G x <= h, A x = b and
    lb <= x <= ub, or None when the solve ends neither optimal nor
    optimal_inaccurate.

    As qpsolvers.solve_qp (P whole and symmetric, or one triangle); initvals
    is accepted for that call's sake and not used: an interior-point method
    starts from its own point. Settings as for dorvqp.solve.
    """
    q = _convert.vector("q", q)
    n = q.size
    if (G is None) != (h is None):
        raise ValueError("G and h come together")
    if (A is None) != (b is None):
        raise ValueError("A and b come together")
    blocks, lower, upper = [sp.csc_matrix((0, n))], [np.zeros(0)], [np.zeros(0)]
    if G is not None:
        G = _rows("G", G, n)
        h = _convert.vector("h", h, G.shape[0])
        blocks.append(G)
        lower.append(np.full(h.size, -np.inf))
        upper.append(h)
    if A is not None:
        A = _rows("A", A, n)
        b = _convert.vector("b", b, A.shape[0])
        blocks.append(A)
        lower.append(b)
        upper.append(b)
    result = solve(P, q, sp.vstack(blocks, format="csc"), np.concatenate(lower),
                   np.concatenate(upper), lb, ub, **settings)
    return result.x if result.status in ("optimal", "optimal_inaccurate") else None
