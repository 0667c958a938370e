"""Equivalent forms of the LPs of a folder with an expected.txt, written as
free-layout MPS files with an expected.txt of their own, so that a solver is
measured on problems it was not tuned on:

    python3 lpvariants.py OUT FOLDER [FOLDER ...] [--forms scaled,permuted,split,shifted] [--seed N]

OUT/FORM/ holds one file per LP and form; peers.py lp OUT/FORM runs them.
Each form has the optimum of its source (the status and objective of
expected.txt hold):
  scaled    rows and columns times 0.1, 1 or 10 at random (more would put an
            absolute 1e-9 below what double sums resolve), a third of the
            columns negated (x = s x', its bounds divided and swapped);
  permuted  rows and columns in a random order;
  split     each equality row as a pair of inequality rows (a degenerate
            optimum, as modelling tools write them);
  shifted   x = x' + d with d whole numbers in [-20, 20] on finite-bounded
            columns, the row sides and the objective's constant moved to
            match.
Rows and columns are renamed R<i> and C<j> (free layout cannot hold names
with blanks). Files with a quadratic objective are skipped."""
import argparse
import math
import os
import sys

import numpy as np

import lprun
import mpsfile
from qpfiles import Coordinate

FORMS = ('scaled', 'permuted', 'split', 'shifted')


def scaled(p, rng):
    row_scale = 10.0 ** rng.integers(-1, 2, p.m)
    col_scale = 10.0 ** rng.integers(-1, 2, p.n) * np.where(rng.random(p.n) < 1 / 3, -1.0, 1.0)
    A = p.A._replace(value=p.A.value * row_scale[p.A.row] * col_scale[p.A.col])
    l, u = _scale_interval(p.l, p.u, row_scale)
    lb, ub = _scale_interval(p.lb, p.ub, 1.0 / col_scale)
    return p._replace(A=A, q=p.q * col_scale, l=l, u=u, lb=lb, ub=ub)


def _scale_interval(low, high, factor):
    a, b = low * factor, high * factor
    negative = factor < 0
    return np.where(negative, b, a), np.where(negative, a, b)


def permuted(p, rng):
    rows, cols = rng.permutation(p.m), rng.permutation(p.n)
    new_row, new_col = np.argsort(rows), np.argsort(cols)
    A = p.A._replace(row=new_row[p.A.row], col=new_col[p.A.col])
    return p._replace(A=A, q=p.q[cols], l=p.l[rows], u=p.u[rows], lb=p.lb[cols], ub=p.ub[cols])


def split(p, rng):
    del rng
    equal = np.flatnonzero((p.l == p.u) & np.isfinite(p.l))
    extra = np.full(p.m, -1)
    extra[equal] = p.m + np.arange(equal.size)
    keep = extra[p.A.row] >= 0
    A = Coordinate(p.m + equal.size, p.n, np.concatenate([p.A.row, extra[p.A.row[keep]]]),
                   np.concatenate([p.A.col, p.A.col[keep]]), np.concatenate([p.A.value, p.A.value[keep]]))
    l, u = p.l.copy(), p.u.copy()
    l[equal] = -math.inf
    return p._replace(m=A.rows, A=A, l=np.concatenate([l, p.l[equal]]),
                      u=np.concatenate([u, np.full(equal.size, math.inf)]),
                      rows=None)


def shifted(p, rng):
    finite = np.isfinite(p.lb) | np.isfinite(p.ub)
    d = np.where(finite, rng.integers(-20, 21, p.n), 0).astype(float)
    moved = np.zeros(p.m)
    np.add.at(moved, p.A.row, p.A.value * d[p.A.col])
    return p._replace(l=p.l - moved, u=p.u - moved, lb=p.lb - d, ub=p.ub - d, r=p.r + float(p.q @ d))


def write_mps(path, p):
    """p as a free-layout MPS file; every value with 17 significant digits."""
    def number(v):
        return repr(float(v))
    lines = ['NAME ' + (p.name.split()[0] if p.name and p.name.split() else 'LP')]
    if p.maximize:
        lines += ['OBJSENSE', '    MAX']
    kinds = []
    for low, high in zip(p.l, p.u):
        kinds.append('E' if low == high or (math.isfinite(low) and math.isfinite(high))
                     else 'G' if math.isfinite(low) else 'L' if math.isfinite(high) else 'N')
    lines.append('ROWS')
    lines.append(' N OBJ')
    lines += [' %s R%d' % (kind, i) for i, kind in enumerate(kinds)]
    lines.append('COLUMNS')
    order = np.lexsort((p.A.row, p.A.col))
    col, row, value = p.A.col[order], p.A.row[order], p.A.value[order]
    start = np.searchsorted(col, np.arange(p.n + 1))
    for j in range(p.n):
        if p.q[j] != 0.0:
            lines.append(' C%d OBJ %s' % (j, number(p.q[j])))
        lines += [' C%d R%d %s' % (j, i, number(v)) for i, v in zip(row[start[j]:start[j + 1]], value[start[j]:start[j + 1]])
                  if v != 0.0]
        if p.q[j] == 0.0 and start[j] == start[j + 1]:
            lines.append(' C%d OBJ 0' % j)
    lines.append('RHS')
    if p.r != 0.0:
        lines.append(' RHS OBJ %s' % number(-p.r))
    ranges = []
    for i, (kind, low, high) in enumerate(zip(kinds, p.l, p.u)):
        side = low if kind in 'EG' else high if kind == 'L' else 0.0
        if side != 0.0:
            lines.append(' RHS R%d %s' % (i, number(side)))
        if kind == 'E' and high != low:
            ranges.append(' RNG R%d %s' % (i, number(high - low)))
    if ranges:
        lines += ['RANGES'] + ranges
    lines.append('BOUNDS')
    for j, (low, high) in enumerate(zip(p.lb, p.ub)):
        if low == high:
            lines.append(' FX BND C%d %s' % (j, number(low)))
            continue
        if not math.isfinite(low) and not math.isfinite(high):
            lines.append(' FR BND C%d' % j)
            continue
        if math.isfinite(low):
            if low != 0.0 or math.isfinite(high):
                lines.append(' LO BND C%d %s' % (j, number(low)))
        else:
            lines.append(' MI BND C%d' % j)
        if math.isfinite(high):
            lines.append(' UP BND C%d %s' % (j, number(high)))
    lines.append('ENDATA')
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('out')
    parser.add_argument('folders', nargs='+')
    parser.add_argument('--forms', default=','.join(FORMS))
    parser.add_argument('--seed', type=int, default=1)
    args = parser.parse_args(argv)
    forms = [f for f in args.forms.split(',') if f]
    for form in forms:
        if form not in FORMS:
            parser.error('unknown form %r (known: %s)' % (form, ', '.join(FORMS)))
        os.makedirs(os.path.join(args.out, form), exist_ok=True)
    expected_lines = {form: [] for form in forms}
    for folder in args.folders:
        expected = lprun.read_expected(folder)
        for name in sorted(expected):
            problem = mpsfile.read(os.path.join(folder, name))
            if problem.P.value.size:
                continue
            base = name[:-3] if name.endswith('.gz') else name
            stem = os.path.basename(folder.rstrip('/')) + '-' + (base[:-4] if base.lower().endswith('.mps') else base)
            for k, form in enumerate(forms):
                rng = np.random.default_rng([args.seed, k, sum(map(ord, stem))])
                write_mps(os.path.join(args.out, form, stem + '.mps'), globals()[form](problem, rng))
                status, objective = expected[name][0], expected[name][1]
                expected_lines[form].append(' '.join([stem + '.mps', status] + ([repr(objective)] if objective is not None else [])))
    for form in forms:
        with open(os.path.join(args.out, form, 'expected.txt'), 'w') as f:
            f.write('\n'.join(expected_lines[form]) + '\n')


if __name__ == '__main__':
    main(sys.argv[1:])
