"""Problem directories (P.mtx, A.mtx, q.mtx, l.mtx, u.mtx, r.txt) and dorvqp's
solution file, read and written with numpy.

    minimise ½ xᵀP x + qᵀx + r   subject to   l ≤ A x ≤ u

P is kept as its lower triangle (as the files give it), A as coordinates,
indices zero-based. A bound at or beyond ±9e19 is no bound."""
import collections
import os

import numpy as np

INFINITE = 9e19
SOLUTION_MAGIC = 'dorvqp-solution 1'

Coordinate = collections.namedtuple('Coordinate', 'rows cols row col value')
Problem = collections.namedtuple('Problem', 'name n m P A q l u r')
Solution = collections.namedtuple('Solution', 'status x y z farkas_y farkas_z ray')


class BadFile(ValueError):
    """A file that does not hold what it should; the text names file and fault."""


def _read_matrix_market(path):
    with open(path) as f:
        header = f.readline().lower().split()
        if len(header) < 4 or header[0] != '%%matrixmarket':
            raise BadFile('%s: not a Matrix Market file' % path)
        size = f.readline()
        while size.startswith('%') or not size.strip():
            if not size:
                raise BadFile('%s: no size line' % path)
            size = f.readline()
        dims = [int(w) for w in size.split()]
        count = dims[0] * dims[1] if header[2] == 'array' else dims[2]
        body = np.loadtxt(f, comments='%', ndmin=2) if count else np.zeros((0, 3))
    if header[2] == 'array':
        rows, cols = dims[0], dims[1]
        values = body.reshape(-1)
        if values.size != rows * cols:
            raise BadFile('%s: %d values for a %dx%d array' % (path, values.size, rows, cols))
        return values
    rows, cols, nnz = dims
    if body.shape[0] != nnz or (nnz and body.shape[1] != 3):
        raise BadFile('%s: expected %d entries (row col value)' % (path, nnz))
    row = body[:, 0].astype(np.int64) - 1 if nnz else np.zeros(0, np.int64)
    col = body[:, 1].astype(np.int64) - 1 if nnz else np.zeros(0, np.int64)
    value = body[:, 2] if nnz else np.zeros(0)
    if nnz and (row.min() < 0 or col.min() < 0 or row.max() >= rows or col.max() >= cols):
        raise BadFile('%s: an index outside the %dx%d matrix' % (path, rows, cols))
    return Coordinate(rows, cols, row, col, value)


def read_problem(directory):
    """The problem of a directory; P as its lower triangle (an upper-triangle
    entry is moved below the diagonal)."""
    P = _read_matrix_market(os.path.join(directory, 'P.mtx'))
    A = _read_matrix_market(os.path.join(directory, 'A.mtx'))
    low, high = np.maximum(P.row, P.col), np.minimum(P.row, P.col)
    P = Coordinate(P.rows, P.cols, low, high, P.value)
    q = _read_matrix_market(os.path.join(directory, 'q.mtx'))
    l = _read_matrix_market(os.path.join(directory, 'l.mtx'))
    u = _read_matrix_market(os.path.join(directory, 'u.mtx'))
    with open(os.path.join(directory, 'r.txt')) as f:
        r = float(f.read().split()[0])
    n, m = P.rows, A.rows
    if A.cols != n or q.size != n or l.size != m or u.size != m:
        raise BadFile('%s: sizes of P, A, q, l, u do not agree' % directory)
    return Problem(os.path.basename(os.path.normpath(directory)), n, m, P, A, q, l, u, r)


def read_solution(path):
    """status and the vectors x, y, z and the certificates farkas_y,
    farkas_z, ray (each empty when the file has none).
    Raises BadFile for a line out of order or a value that is not a number."""
    vectors = {'x': [], 'y': [], 'z': [], 'farkas_y': [], 'farkas_z': [], 'ray': []}
    status = None
    with open(path) as f:
        if f.readline().rstrip('\n') != SOLUTION_MAGIC:
            raise BadFile('%s: not a dorvqp solution file' % path)
        for number, line in enumerate(f, start=2):
            words = line.split()
            if not words:
                continue
            if words[0] in vectors:
                v = vectors[words[0]]
                if len(words) < 3 or words[1] != str(len(v)):
                    raise BadFile('%s:%d: expected %s index %d' % (path, number, words[0], len(v)))
                try:
                    v.append(float(words[2]))
                except ValueError:
                    raise BadFile('%s:%d: %r is not a number' % (path, number, words[2])) from None
            elif words[0] == 'status' and len(words) > 1:
                status = words[1]
    if status is None:
        raise BadFile('%s: no status line' % path)
    return Solution(status, *(np.array(vectors[k]) for k in ('x', 'y', 'z', 'farkas_y', 'farkas_z', 'ray')))


def write_solution(path, name, status, objective, iterations, seconds, x, y, z):
    """The file dorvqp --solution writes (residuals are left to the reader)."""
    with open(path, 'w') as f:
        f.write('%s\nproblem %s\nstatus %s\nobjective %.17g\niterations %d\ntime_s %.17g\n'
                % (SOLUTION_MAGIC, name, status, objective, iterations, seconds))
        for key, vector, prefix in (('x', x, 'x'), ('y', y, 'r'), ('z', z, 'x')):
            f.writelines('%s %d %.17g %s%d\n' % (key, k, v, prefix, k + 1) for k, v in enumerate(vector))
