"""The one check every solver's answer gets, on the original problem data
(a problem directory of qpfiles or an MPS file of mpsfile), summed in long
double as dorvqp's own check sums:

    objective  ½ xᵀP x + qᵀx + r
    primal     largest violation of l ≤ A x ≤ u and lb ≤ x ≤ ub (absolute)
    dual       largest entry of P x + q + Aᵀy + z (absolute; of
               −(P x + q) + Aᵀy + z for a problem that maximises)
    sign       largest multiplier pushing a side that is not there
               (y_i > 0 with u_i infinite, y_i < 0 with l_i infinite, z
               likewise with ub_j, lb_j; any z entry of a directory, which
               bounds variables by rows of A)
    dual_objective  r − ½xᵀPx − Σ u_i y_i⁺ + l_i y_i⁻ − Σ ub_j z_j⁺ + lb_j z_j⁻
               (negated terms for a maximisation; −inf where a multiplier
               pushes an infinite side): the bound that y, z prove

An answer is accepted when primal and dual are at most 1e-9 and the
objective is within 1e-6 of the reference, relative above 1 and absolute
below; the LP mode also holds the sign to 1e-9 and the dual objective to
1e-6 of the reference, so that an accepted answer proves its optimality.

A Farkas certificate (y, z) of primal infeasibility is measured by its size
(largest |y_i|, |z_j|), the residual Aᵀy + z and its support
Σ u_i y_i⁺ + l_i y_i⁻ + ub_j z_j⁺ + lb_j z_j⁻ (+inf where a multiplier
pushes an infinite side): for x within the bounds and rows, (Aᵀy + z)ᵀx is
at most the support, so a negative support with Aᵀy + z = 0 leaves no x."""
import collections
import math

import numpy as np

from qpfiles import INFINITE

RESIDUAL_TOLERANCE = 1e-9
OBJECTIVE_TOLERANCE = 1e-6

Measures = collections.namedtuple('Measures', 'objective primal dual sign dual_objective', defaults=(math.nan,))
Farkas = collections.namedtuple('Farkas', 'size residual support')


def _accumulate(size, index, terms):
    out = np.zeros(size, dtype=np.longdouble)
    np.add.at(out, index, terms)
    return out


def _variable_bounds(problem):
    """lb, ub (infinite for a problem directory, whose bounds are rows)."""
    lb, ub = getattr(problem, 'lb', None), getattr(problem, 'ub', None)
    if lb is None:
        return np.full(problem.n, -np.inf), np.full(problem.n, np.inf)
    return lb, ub


def _finite(v):
    return np.abs(v) < INFINITE


def _check_lengths(problem, **vectors):
    for name, (v, sizes) in vectors.items():
        if v.size not in sizes:
            raise ValueError('%s: %s has %d entries; expected %s'
                             % (problem.name, name, v.size, ' or '.join(str(s) for s in sizes)))


def _side_terms(v, lo, hi):
    """v_i x the side it pushes (hi for v_i > 0, lo for v_i < 0), long double;
    +inf where that side is infinite."""
    L = np.longdouble
    out = np.zeros(v.size, dtype=L)
    up, down = v > 0, v < 0
    out[up] = np.where(_finite(hi[up]), hi[up].astype(L) * v[up].astype(L), np.inf)
    out[down] = np.where(_finite(lo[down]), lo[down].astype(L) * v[down].astype(L), np.inf)
    return out


def _wrong_sign(v, lo, hi):
    """|v_i| where v_i pushes an infinite side."""
    return np.concatenate(([0.0], v[(v > 0) & ~_finite(hi)], -v[(v < 0) & ~_finite(lo)]))


def measure(problem, x, y, z):
    """Measures of x, y, z (z may be empty). Raises ValueError for vectors of
    the wrong length."""
    _check_lengths(problem, x=(x, (problem.n,)), y=(y, (problem.m,)), z=(z, (0, problem.n)))
    L = np.longdouble
    xl, yl = x.astype(L), y.astype(L)
    P, A = problem.P, problem.A
    pv = P.value.astype(L)
    off = P.row != P.col
    px = _accumulate(problem.n, P.row, pv * xl[P.col]) + _accumulate(problem.n, P.col[off], pv[off] * xl[P.row[off]])
    av = A.value.astype(L)
    ax = _accumulate(problem.m, A.row, av * xl[A.col])
    sense = -1 if getattr(problem, 'maximize', False) else 1
    dual = sense * (px + problem.q.astype(L)) + _accumulate(problem.n, A.col, av * yl[A.row])
    if z.size:
        dual += z.astype(L)
    objective = float(0.5 * np.dot(xl, px) + np.dot(problem.q.astype(L), xl) + L(problem.r))

    lb, ub = _variable_bounds(problem)
    violation = np.concatenate(([0.0], (problem.l.astype(L) - ax)[_finite(problem.l)],
                                (ax - problem.u.astype(L))[_finite(problem.u)],
                                (lb.astype(L) - xl)[_finite(lb)], (xl - ub.astype(L))[_finite(ub)]))
    wrong = np.concatenate((_wrong_sign(y, problem.l, problem.u), _wrong_sign(z, lb, ub) if z.size else [0.0]))
    supports = np.sum(_side_terms(y, problem.l, problem.u)) + (np.sum(_side_terms(z, lb, ub)) if z.size else 0)
    dual_objective = L(problem.r) - 0.5 * np.dot(xl, px) - sense * supports
    return Measures(objective, float(np.max(violation)), float(np.max(np.abs(dual))) if dual.size else 0.0,
                    float(np.max(wrong)), float(dual_objective))


def farkas(problem, y, z):
    """The size, residual and support of a certificate of primal infeasibility
    (z may be empty: no bound multipliers)."""
    _check_lengths(problem, y=(y, (problem.m,)), z=(z, (0, problem.n)))
    L = np.longdouble
    A = problem.A
    residual = _accumulate(problem.n, A.col, A.value.astype(L) * y.astype(L)[A.row])
    support = np.sum(_side_terms(y, problem.l, problem.u))
    if z.size:
        lb, ub = _variable_bounds(problem)
        residual += z.astype(L)
        support += np.sum(_side_terms(z, lb, ub))
    size = float(max(np.max(np.abs(y), initial=0.0), np.max(np.abs(z), initial=0.0)))
    return Farkas(size, float(np.max(np.abs(residual), initial=0.0)), float(support))


def proves_infeasibility(f, tolerance=RESIDUAL_TOLERANCE):
    """Aᵀy + z within tolerance·size of 0 and the support at most
    −tolerance·size: no x can meet both (NaN is a rejection)."""
    return bool(f.size > 0 and f.residual <= tolerance * f.size and f.support <= -tolerance * f.size)


def objective_error(objective, reference):
    return abs(objective - reference) / max(1.0, abs(reference))


def rejections(measures, reference, proves_optimality=False):
    """Why the answer is not accepted (empty when it is): both residuals at
    most 1e-9, the objective within 1e-6 of the reference; with
    proves_optimality also the sign and the dual objective. NaN anywhere,
    or no reference, is a rejection."""
    if reference is None:
        return ['no reference objective']
    reasons = []
    limits = [('objective', measures.objective, OBJECTIVE_TOLERANCE, True),
              ('primal residual', measures.primal, RESIDUAL_TOLERANCE, False),
              ('dual residual', measures.dual, RESIDUAL_TOLERANCE, False)]
    if proves_optimality:
        limits += [('sign violation', measures.sign, RESIDUAL_TOLERANCE, False),
                   ('dual objective', measures.dual_objective, OBJECTIVE_TOLERANCE, True)]
    for name, value, tolerance, is_objective in limits:
        off = objective_error(value, reference) if is_objective else value
        if not off <= tolerance:
            reasons.append('%s %.10g, off by %.1e' % (name, value, off) if is_objective else '%s %.1e' % (name, value))
    return reasons


def accepted(measures, reference, proves_optimality=False):
    return not rejections(measures, reference, proves_optimality)
