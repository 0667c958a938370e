#!/usr/bin/python3
"""Solves one LP file with scipy's native HiGHS (scipy.optimize.linprog) on
the harness's own MPS reader, and prints the final line peers.py reads:
   status=... obj=... iters=... time_s=... pres=... dres=nan
time_s is linprog's own time (reading excluded); pres is the largest
violation of the rows and bounds by x, measured by qpcheck.

usage: scipy_highs_solve.py FILE [--method highs-ipm|highs-ds] [--time-limit S] [--solution FILE]

--solution writes x in dorvqp's solution-file layout (x only).

linprog takes A_ub x ≤ b_ub and A_eq x = b_eq: a ranged row (both sides
finite and apart) becomes a_iᵀx − s_i = 0 with a slack s_i in [l_i, u_i],
so that no row is doubled."""
import argparse
import math
import sys
import time

import numpy as np
import scipy.sparse as sp
from scipy.optimize import linprog

import mpsfile
import qpcheck
import qpfiles

STATUS = {0: 'optimal', 1: 'max_iterations', 2: 'primal_infeasible', 3: 'dual_infeasible', 4: 'numerical_error'}


def linprog_form(p):
    """c, A_ub, b_ub, A_eq, b_eq, bounds of linprog for the LP p (slacks last)."""
    lower, upper = np.isfinite(p.l), np.isfinite(p.u)
    equality = lower & upper & (p.l == p.u)
    ranged = lower & upper & ~equality
    up, low = upper & ~lower, lower & ~upper
    A = sp.csr_matrix((p.A.value, (p.A.row, p.A.col)), shape=(p.m, p.n))
    k = int(ranged.sum())
    slacks = sp.csr_matrix((-np.ones(k), (np.arange(k), np.arange(k))), shape=(k, k))
    A_eq = sp.vstack([sp.hstack([A[equality], sp.csr_matrix((int(equality.sum()), k))]),
                      sp.hstack([A[ranged], slacks])]).tocsr()
    b_eq = np.concatenate((p.u[equality], np.zeros(k)))
    A_ub = sp.hstack([sp.vstack([A[up], -A[low]]), sp.csr_matrix((int(up.sum() + low.sum()), k))]).tocsr()
    b_ub = np.concatenate((p.u[up], -p.l[low]))
    c = np.concatenate((-p.q if p.maximize else p.q, np.zeros(k)))
    bounds = np.column_stack((np.concatenate((p.lb, p.l[ranged])), np.concatenate((p.ub, p.u[ranged]))))
    return c, A_ub, b_ub, A_eq, b_eq, bounds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('file')
    parser.add_argument('--method', default='highs-ipm', choices=('highs-ipm', 'highs-ds'))
    parser.add_argument('--time-limit', type=float, default=math.inf)
    parser.add_argument('--solution', default='')
    args = parser.parse_args()
    try:
        p = mpsfile.read(args.file)
    except (qpfiles.BadFile, OSError) as e:
        print('scipy_highs_solve.py: %s' % e, file=sys.stderr)
        return 2
    if p.P.value.size:
        print('a quadratic objective: linprog solves LPs only', file=sys.stderr)
        return 2
    c, A_ub, b_ub, A_eq, b_eq, bounds = linprog_form(p)
    options = {'presolve': True}
    if math.isfinite(args.time_limit):
        options['time_limit'] = args.time_limit
    start = time.perf_counter()
    done = linprog(c, A_ub=A_ub if A_ub.shape[0] else None, b_ub=b_ub if A_ub.shape[0] else None,
                   A_eq=A_eq if A_eq.shape[0] else None, b_eq=b_eq if A_eq.shape[0] else None,
                   bounds=bounds, method=args.method, options=options)
    elapsed = time.perf_counter() - start
    status = STATUS.get(done.status, 'numerical_error')
    if status == 'max_iterations' and 'time limit' in (done.message or '').lower():
        status = 'time_limit'
    objective, pres, iterations = math.nan, math.nan, getattr(done, 'nit', 0) or 0
    if done.x is not None and status == 'optimal':
        x = done.x[:p.n]
        measures = qpcheck.measure(p, x, np.zeros(p.m), np.zeros(0))
        objective, pres = measures.objective, measures.primal
        if args.solution:
            qpfiles.write_solution(args.solution, p.name, status, objective, iterations, elapsed, x,
                                   np.zeros(0), np.zeros(0))
    print('status=%s obj=%.17g iters=%d time_s=%.10g pres=%.3g dres=nan'
          % (status, objective, iterations, elapsed, pres))
    return 0 if status == 'optimal' else 1


if __name__ == '__main__':
    sys.exit(main())
