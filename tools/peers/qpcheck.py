"""The one check every solver's answer gets, on the original problem data,
summed in long double as dorvqp's own check sums:

    objective  ½ xᵀP x + qᵀx + r
    primal     largest violation of l ≤ A x ≤ u (absolute)
    dual       largest entry of P x + q + Aᵀy + z (absolute)
    sign       largest multiplier pushing a side that is not there
               (y_i > 0 with u_i infinite, y_i < 0 with l_i infinite; any z
               entry, the directories bound variables by rows of A)

An answer is accepted when primal and dual are at most 1e-9 and the
objective is within 1e-6 of the reference, relative above 1 and absolute
below."""
import collections
import math

import numpy as np

from qpfiles import INFINITE

RESIDUAL_TOLERANCE = 1e-9
OBJECTIVE_TOLERANCE = 1e-6

Measures = collections.namedtuple('Measures', 'objective primal dual sign')


def _accumulate(size, index, terms):
    out = np.zeros(size, dtype=np.longdouble)
    np.add.at(out, index, terms)
    return out


def measure(problem, x, y, z):
    """Measures of x, y, z (z may be empty). Raises ValueError for vectors of
    the wrong length."""
    if x.size != problem.n or y.size != problem.m or z.size not in (0, problem.n):
        raise ValueError('%s: x, y, z have %d, %d, %d entries; expected %d, %d, %d or 0'
                         % (problem.name, x.size, y.size, z.size, problem.n, problem.m, problem.n))
    L = np.longdouble
    xl, yl = x.astype(L), y.astype(L)
    P, A = problem.P, problem.A
    pv = P.value.astype(L)
    off = P.row != P.col
    px = _accumulate(problem.n, P.row, pv * xl[P.col]) + _accumulate(problem.n, P.col[off], pv[off] * xl[P.row[off]])
    av = A.value.astype(L)
    ax = _accumulate(problem.m, A.row, av * xl[A.col])
    dual = px + problem.q.astype(L) + _accumulate(problem.n, A.col, av * yl[A.row])
    if z.size:
        dual += z.astype(L)
    objective = float(0.5 * np.dot(xl, px) + np.dot(problem.q.astype(L), xl) + L(problem.r))

    lower, upper = np.abs(problem.l) < INFINITE, np.abs(problem.u) < INFINITE
    violation = np.concatenate(([0.0], (problem.l.astype(L) - ax)[lower], (ax - problem.u.astype(L))[upper]))
    wrong = np.concatenate(([0.0], y[(y > 0) & ~upper], -y[(y < 0) & ~lower], np.abs(z)))
    return Measures(objective, float(np.max(violation)), float(np.max(np.abs(dual))) if dual.size else 0.0,
                    float(np.max(wrong)))


def objective_error(objective, reference):
    return abs(objective - reference) / max(1.0, abs(reference))


def accepted(measures, reference):
    """True when the answer meets both residuals and the reference objective.
    NaN anywhere, or no reference, is a rejection."""
    values = (measures.objective, measures.primal, measures.dual)
    if reference is None or any(math.isnan(v) for v in values):
        return False
    return (measures.primal <= RESIDUAL_TOLERANCE and measures.dual <= RESIDUAL_TOLERANCE
            and objective_error(measures.objective, reference) <= OBJECTIVE_TOLERANCE)
