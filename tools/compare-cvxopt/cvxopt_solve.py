#!/usr/bin/python3
"""Solves one problem directory with CVXOPT's QP solver and prints one line
   status=... obj=... iters=... time_s=... pres=... dres=...
in the form dorvqp prints. Residuals are absolute, on the original problem."""
import sys
import time

from cvxopt import matrix, spmatrix, solvers

INFINITE = 9e19


def read_mm(path):
    with open(path) as f:
        header = f.readline().lower().split()
        lines = (line for line in f if line.strip() and not line.startswith('%'))
        size = next(lines).split()
        if header[2] == 'array':
            rows, cols = int(size[0]), int(size[1])
            return ('dense', rows, cols, [float(next(lines)) for _ in range(rows * cols)])
        rows, cols, nnz = int(size[0]), int(size[1]), int(size[2])
        entries = []
        for _ in range(nnz):
            i, j, v = next(lines).split()
            entries.append((int(i) - 1, int(j) - 1, float(v)))
        return ('coordinate', rows, cols, entries)


def main():
    directory = sys.argv[1]
    _, n, _, p_entries = read_mm(directory + '/P.mtx')
    _, m, _, a_entries = read_mm(directory + '/A.mtx')
    q = read_mm(directory + '/q.mtx')[3]
    lower = read_mm(directory + '/l.mtx')[3]
    upper = read_mm(directory + '/u.mtx')[3]
    with open(directory + '/r.txt') as f:
        r = float(f.read().split()[0])

    start = time.perf_counter()
    pi, pj, pv = [], [], []
    for i, j, v in p_entries:
        pi.append(i); pj.append(j); pv.append(v)
        if i != j:
            pi.append(j); pj.append(i); pv.append(v)
    P = spmatrix(pv, pi, pj, (n, n))
    rows = [[] for _ in range(m)]
    for i, j, v in a_entries:
        rows[i].append((j, v))
    gi, gj, gv, h, ai, aj, av, b = [], [], [], [], [], [], [], []
    for i in range(m):
        lo, up = lower[i], upper[i]
        lo_finite, up_finite = abs(lo) < INFINITE, abs(up) < INFINITE
        if lo_finite and up_finite and lo == up:
            for j, v in rows[i]:
                ai.append(len(b)); aj.append(j); av.append(v)
            b.append(up)
            continue
        if up_finite:
            for j, v in rows[i]:
                gi.append(len(h)); gj.append(j); gv.append(v)
            h.append(up)
        if lo_finite:
            for j, v in rows[i]:
                gi.append(len(h)); gj.append(j); gv.append(-v)
            h.append(-lo)
    G = spmatrix(gv, gi, gj, (len(h), n))
    A = spmatrix(av, ai, aj, (len(b), n))
    solvers.options.update({'show_progress': False, 'abstol': 1e-9, 'reltol': 1e-9,
                            'feastol': 1e-9, 'maxiters': 200})
    try:
        sol = solvers.qp(P, matrix(q, (n, 1), 'd'), G, matrix(h, (len(h), 1), 'd'), A,
                         matrix(b, (len(b), 1), 'd'))
    except (ValueError, ArithmeticError, TypeError) as e:
        elapsed = time.perf_counter() - start
        print('status=numerical_error obj=nan iters=0 time_s=%.10g pres=nan dres=nan gap=nan  # %s'
              % (elapsed, str(e).replace('\n', ' ')))
        return 1
    elapsed = time.perf_counter() - start
    x, y, z = sol['x'], sol['y'], sol['z']
    # 'unknown': the iteration limit, or a step it could not take.
    unknown = 'max_iterations' if sol['iterations'] >= 200 else 'numerical_error'
    status = {'optimal': 'optimal', 'primal infeasible': 'primal_infeasible',
              'dual infeasible': 'dual_infeasible'}.get(sol['status'], unknown)
    qv = matrix(q, (n, 1), 'd')
    px = P * x
    obj = 0.5 * (x.T * px)[0] + (qv.T * x)[0] + r
    dual = px + qv + G.T * z + A.T * y
    dres = max(abs(v) for v in dual) if n else 0.0
    pres = 0.0
    if len(h):
        pres = max(pres, max(v for v in (G * x - matrix(h, (len(h), 1)))))
    if len(b):
        pres = max(pres, max(abs(v) for v in (A * x - matrix(b, (len(b), 1)))))
    pres = max(pres, 0.0)
    print('status=%s obj=%.10g iters=%d time_s=%.10g pres=%.10g dres=%.10g gap=%.10g'
          % (status, obj, sol['iterations'], elapsed, pres, dres, sol['gap'] or 0.0))
    return 0 if status == 'optimal' else 1


if __name__ == '__main__':
    sys.exit(main())
