#!/usr/bin/python3
"""Solves one problem directory with CVXOPT's QP solver and prints one line
   status=... obj=... iters=... time_s=... pres=... dres=... gap=...
in the form dorvqp prints (residuals absolute, on the original problem).

usage: cvxopt_solve.py PROBLEM [--solution FILE]

--solution writes x and y in dorvqp's solution file and sign convention
(P x + q + Aᵀy = 0 with y_i > 0 at the upper side of row i)."""
import argparse
import sys
import time

import numpy as np
from cvxopt import matrix, spmatrix, solvers

import qpcheck
import qpfiles

MAX_ITERATIONS = 200


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('problem')
    parser.add_argument('--solution', default='')
    args = parser.parse_args()
    p = qpfiles.read_problem(args.problem)

    start = time.perf_counter()
    off = p.P.row != p.P.col
    P = spmatrix(np.concatenate((p.P.value, p.P.value[off])).tolist(),
                 np.concatenate((p.P.row, p.P.col[off])).tolist(),
                 np.concatenate((p.P.col, p.P.row[off])).tolist(), (p.n, p.n))
    # Rows with l = u go to A y = b, each finite side of the others to G x <= h:
    # +a_i for the upper side, -a_i for the lower.
    lower, upper = np.abs(p.l) < qpfiles.INFINITE, np.abs(p.u) < qpfiles.INFINITE
    equality = lower & upper & (p.l == p.u)
    up, low = upper & ~equality, lower & ~equality
    eq_index, up_index, low_index = (np.cumsum(s) - 1 for s in (equality, up, low))
    n_up = int(up.sum())
    a = p.A
    in_eq, in_up, in_low = equality[a.row], up[a.row], low[a.row]
    G = spmatrix(np.concatenate((a.value[in_up], -a.value[in_low])).tolist(),
                 np.concatenate((up_index[a.row[in_up]], n_up + low_index[a.row[in_low]])).tolist(),
                 np.concatenate((a.col[in_up], a.col[in_low])).tolist(), (n_up + int(low.sum()), p.n))
    h = matrix(np.concatenate((p.u[up], -p.l[low])).tolist(), (G.size[0], 1), 'd')
    A = spmatrix(a.value[in_eq].tolist(), eq_index[a.row[in_eq]].tolist(), a.col[in_eq].tolist(),
                 (int(equality.sum()), p.n))
    b = matrix(p.u[equality].tolist(), (A.size[0], 1), 'd')
    solvers.options.update({'show_progress': False, 'abstol': 1e-9, 'reltol': 1e-9,
                            'feastol': 1e-9, 'maxiters': MAX_ITERATIONS})
    try:
        sol = solvers.qp(P, matrix(p.q.tolist(), (p.n, 1), 'd'), G, h, A, b)
    except (ValueError, ArithmeticError, TypeError) as e:
        elapsed = time.perf_counter() - start
        print('status=numerical_error obj=nan iters=0 time_s=%.10g pres=nan dres=nan gap=nan  # %s'
              % (elapsed, str(e).replace('\n', ' ')))
        return 1
    elapsed = time.perf_counter() - start
    # 'unknown': the iteration limit, or a step it could not take.
    unknown = 'max_iterations' if sol['iterations'] >= MAX_ITERATIONS else 'numerical_error'
    status = {'optimal': 'optimal', 'primal infeasible': 'primal_infeasible',
              'dual infeasible': 'dual_infeasible'}.get(sol['status'], unknown)
    if sol['x'] is None:
        print('status=%s obj=nan iters=%d time_s=%.10g pres=nan dres=nan gap=nan'
              % (status, sol['iterations'], elapsed))
        return 1
    x = np.array(sol['x']).reshape(-1)
    z = np.array(sol['z']).reshape(-1)
    y = np.zeros(p.m)
    y[equality] = np.array(sol['y']).reshape(-1)
    y[up] += z[:n_up]
    y[low] -= z[n_up:]
    m = qpcheck.measure(p, x, y, np.zeros(0))
    print('status=%s obj=%.10g iters=%d time_s=%.10g pres=%.10g dres=%.10g gap=%.10g'
          % (status, m.objective, sol['iterations'], elapsed, m.primal, m.dual, sol['gap'] or 0.0))
    if args.solution:
        qpfiles.write_solution(args.solution, p.name, status, m.objective, sol['iterations'], elapsed,
                               x, y, np.zeros(p.n))
    return 0 if status == 'optimal' else 1


if __name__ == '__main__':
    sys.exit(main())
