"""An MPS/QPS reader of its own for the harness, so that dorvqp's answers are
checked against the file and not against dorvqp's reading of it.

    minimise (or maximise)  ½ xᵀP x + qᵀx + r
    subject to              l ≤ A x ≤ u,  lb ≤ x ≤ ub

Free layout, or fixed where the free reading fails and the lines keep the
fixed layout's blank columns (names may hold blanks there); plain or gzip. The usual
conventions:
  - the first N row is the objective, other N rows are dropped with their
    entries; the RHS of the objective row is minus the constant r;
  - E rows have l = u = rhs, L rows u = rhs, G rows l = rhs; RANGES R gives
    L: [rhs − |R|, rhs], G: [rhs, rhs + |R|], E: [rhs, rhs + R] for R > 0
    and [rhs + R, rhs] for R < 0;
  - bounds default to [0, inf); UP, LO, FX, FR, MI (lb = −inf), PL (ub =
    inf), BV ([0, 1]), LI, UI (as continuous bounds); an UP bound below 0 on
    a column given no lower bound makes the lower bound −inf;
  - integer columns (MARKER INTORG/INTEND, BV, LI, UI) are read as
    continuous, and listed in `integer`;
  - QUADOBJ and QSECTION hold one triangle of P, QMATRIX all of it;
  - a value at or beyond ±9e19 in RHS, RANGES or BOUNDS is no bound;
  - of several RHS, RANGES or BOUNDS vectors only the first is read.
Duplicate entries are summed. A file this reader cannot read raises BadFile
naming the line."""
import collections
import gzip
import math

import numpy as np

from qpfiles import INFINITE, BadFile, Coordinate

MpsProblem = collections.namedtuple('MpsProblem', 'name n m P A q l u r lb ub maximize rows columns integer')

# Fixed layout: the fields' character ranges, and the columns between them
# that must stay blank.
FIXED_FIELDS = ((1, 3), (4, 12), (14, 22), (24, 36), (39, 47), (49, 61))
FIXED_BLANKS = (12, 13, 22, 23, 36, 37, 38, 47, 48)
DATA_SECTIONS = ('ROWS', 'COLUMNS', 'RHS', 'RANGES', 'BOUNDS', 'QUADOBJ', 'QSECTION', 'QMATRIX')
VALUE_BOUNDS = ('UP', 'LO', 'FX', 'LI', 'UI')
FLAG_BOUNDS = ('FR', 'MI', 'PL', 'BV')


def _text(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:2] == b'\x1f\x8b':
        data = gzip.decompress(data)
    return data.decode('latin-1')


def _lines(text):
    """(line number, line) of the lines that are neither blank nor comments."""
    for number, line in enumerate(text.split('\n'), start=1):
        line = line.rstrip('\r\n\t ')
        if line.strip() and not line.startswith('*'):
            yield number, line


def _is_fixed(lines):
    section = None
    for _, line in lines:
        if not line[0].isspace():
            section = line.split()[0].upper()
        elif section in DATA_SECTIONS and any(k < len(line) and not line[k].isspace() for k in FIXED_BLANKS):
            return False
    return True


def _number(word, where):
    try:
        value = float(word.replace('D', 'E').replace('d', 'e'))
    except ValueError:
        raise BadFile('%s: %r is not a number' % (where, word)) from None
    if not math.isfinite(value):
        raise BadFile('%s: %r is not a finite number' % (where, word))
    return value


class _Reader:
    def __init__(self, source):
        self.source = source
        self.name = ''
        self.maximize = False
        self.objective = None
        self.dropped = set()
        self.rows, self.kinds = {}, []
        self.columns, self.column_names = {}, []
        self.entries = []      # (row, column, value)
        self.cost = collections.defaultdict(float)
        self.rhs, self.ranges = {}, {}
        self.first_set = {}    # section -> the name of its first vector, the one read
        self.r = 0.0
        self.lower, self.upper = {}, {}
        self.lower_given = set()
        self.negative_up = set()
        self.integer = set()
        self.in_integer_block = False
        self.quadratic = []    # (i, j, value), either triangle
        self.quadratic_both = False

    def in_first_set(self, section, name):
        """Only a section's first RHS, RANGES or BOUNDS vector is read."""
        return self.first_set.setdefault(section, name) == name

    def where(self, number):
        return '%s:%d' % (self.source, number)

    def column(self, name, number, create=False):
        if name not in self.columns:
            if not create:
                raise BadFile('%s: unknown column %r' % (self.where(number), name))
            self.columns[name] = len(self.column_names)
            self.column_names.append(name)
            if self.in_integer_block:
                self.integer.add(self.columns[name])
        return self.columns[name]

    def row(self, name, number):
        """The row's index, 'objective', or None for a dropped N row."""
        if name == self.objective:
            return 'objective'
        if name in self.dropped:
            return None
        if name not in self.rows:
            raise BadFile('%s: unknown row %r' % (self.where(number), name))
        return self.rows[name]

    def add_row(self, kind, name, number):
        kind = kind.upper()
        if kind not in ('N', 'E', 'L', 'G'):
            raise BadFile('%s: row type %r is not N, E, L or G' % (self.where(number), kind))
        if name in self.rows or name == self.objective or name in self.dropped:
            raise BadFile('%s: row %r named twice' % (self.where(number), name))
        if kind == 'N':
            if self.objective is None:
                self.objective = name
            else:
                self.dropped.add(name)
            return
        self.rows[name] = len(self.kinds)
        self.kinds.append(kind)

    def add_entry(self, column, row_name, value, number):
        row = self.row(row_name, number)
        if row == 'objective':
            self.cost[column] += value
        elif row is not None:
            self.entries.append((row, column, value))

    def add_side(self, table, row_name, value, number):
        row = self.row(row_name, number)
        if row == 'objective' and table is self.rhs:
            self.r -= value
        elif row is not None and row != 'objective':
            table[row] = value

    def add_bound(self, kind, j, value, number):
        kind = kind.upper()
        if kind in VALUE_BOUNDS and value is None:
            raise BadFile('%s: bound %s needs a value' % (self.where(number), kind))
        infinite = value is not None and abs(value) >= INFINITE
        value = math.copysign(math.inf, value) if infinite else value
        if kind in ('UP', 'UI'):
            self.upper[j] = value
            if value < 0.0:
                self.negative_up.add(j)
        elif kind in ('LO', 'LI'):
            self.lower[j] = value
            self.lower_given.add(j)
        elif kind == 'FX':
            self.lower[j] = self.upper[j] = value
            self.lower_given.add(j)
        elif kind == 'FR':
            self.lower[j], self.upper[j] = -math.inf, math.inf
            self.lower_given.add(j)
        elif kind == 'MI':
            self.lower[j] = -math.inf
            self.lower_given.add(j)
        elif kind == 'PL':
            self.upper[j] = math.inf
        elif kind == 'BV':
            self.lower[j], self.upper[j] = 0.0, 1.0
            self.lower_given.add(j)
        else:
            raise BadFile('%s: bound type %r is not supported' % (self.where(number), kind))
        if kind in ('BV', 'LI', 'UI'):
            self.integer.add(j)


def _fields(line, fixed):
    if fixed:
        return [line[a:b].strip() for a, b in FIXED_FIELDS]
    return line.split()


def _pairs(words, where):
    if len(words) % 2:
        raise BadFile('%s: expected name value pairs' % where)
    return [(words[k], _number(words[k + 1], where)) for k in range(0, len(words), 2)]


def _column_line(rd, line, fixed, number):
    where = rd.where(number)
    words = line.split()
    if "'MARKER'" in words:
        markers = [w for w in words if w in ("'INTORG'", "'INTEND'")]
        if len(markers) != 1:
            raise BadFile('%s: a MARKER line needs INTORG or INTEND' % where)
        rd.in_integer_block = markers[0] == "'INTORG'"
        return
    if fixed:
        f = _fields(line, True)
        name, rest = f[1], [w for w in f[2:] if w]
    else:
        name, rest = words[0], words[1:]
    j = rd.column(name, number, create=True)
    for row_name, value in _pairs(rest, where):
        rd.add_entry(j, row_name, value, number)


def _side_line(rd, section, line, fixed, number):
    where = rd.where(number)
    if fixed:
        f = _fields(line, True)
        name, words = f[1], [w for w in f[2:] if w]
    else:
        words = line.split()
        name, words = (words[0], words[1:]) if len(words) % 2 else ('', words)
    if not rd.in_first_set(section, name):
        return
    table = rd.rhs if section == 'RHS' else rd.ranges
    for row_name, value in _pairs(words, where):
        rd.add_side(table, row_name, value, number)


def _bound_line(rd, line, fixed, number):
    where = rd.where(number)
    if fixed:
        f = _fields(line, True)
        kind, vector, name, value = f[0], f[1], f[2], f[3]
        if not name:
            raise BadFile('%s: a bound with no column' % where)
    else:
        words = line.split()
        kind = words[0].upper()
        rest = words[1:]
        takes_value = kind in VALUE_BOUNDS or (kind == 'BV' and len(rest) == 3)
        if takes_value and len(rest) == 2:
            rest = [''] + rest
        elif not takes_value and len(rest) == 1:
            rest = ['', rest[0]]
        if len(rest) not in (2, 3):
            raise BadFile('%s: a bound line needs type, set, column and value' % where)
        vector, name, value = rest[0], rest[1], rest[2] if len(rest) == 3 else ''
    if not rd.in_first_set('BOUNDS', vector):
        return
    rd.add_bound(kind, rd.column(name, number), _number(value, where) if value else None, number)


def _quadratic_line(rd, line, fixed, number):
    where = rd.where(number)
    words = [w for w in _fields(line, True)[1:4] if w] if fixed else line.split()
    if len(words) != 3:
        raise BadFile('%s: expected column column value' % where)
    rd.quadratic.append((rd.column(words[0], number), rd.column(words[1], number), _number(words[2], where)))


def is_fixed_layout(path):
    """Whether every data line keeps the fixed layout's blank columns, and
    the NAME line its name in column 15 (what a strict fixed reader asks)."""
    lines = list(_lines(_text(path)))
    names = [line for _, line in lines if line.split()[0].upper() == 'NAME']
    return all(not line[4:14].strip() for line in names) and _is_fixed(lines)


def read(path, text=None):
    """The problem of an MPS/QPS file (or of `text`, with path naming it):
    read in free layout, or where that fails and the lines keep the fixed
    layout's blank columns, in fixed layout (names with blanks)."""
    lines = list(_lines(_text(path) if text is None else text))
    try:
        return _parse(path, lines, fixed=False)
    except BadFile:
        if not _is_fixed(lines):
            raise
    return _parse(path, lines, fixed=True)


def _parse(path, lines, fixed):
    rd = _Reader(path)
    section = None
    for number, line in lines:
        if not line[0].isspace():
            words = line.split()
            section = words[0].upper()
            if section == 'NAME':
                rd.name = line[14:].strip() if fixed and len(line) > 14 else ' '.join(words[1:])
            elif section == 'OBJSENSE' and len(words) > 1:
                rd.maximize = words[1].upper().startswith('MAX')
            elif section == 'QMATRIX':
                rd.quadratic_both = True
            elif section == 'QSECTION' and len(words) > 1 and words[1] != rd.objective:
                raise BadFile('%s: QSECTION of a row other than the objective' % rd.where(number))
            elif section == 'ENDATA':
                break
            elif section not in DATA_SECTIONS + ('OBJSENSE',):
                raise BadFile('%s: unknown section %r' % (rd.where(number), words[0]))
            continue
        if section == 'OBJSENSE':
            rd.maximize = line.split()[0].upper().startswith('MAX')
        elif section == 'ROWS':
            words = _fields(line, True)[:2] if fixed else line.split()
            if len(words) != 2 or not words[1]:
                raise BadFile('%s: a row needs a type and a name' % rd.where(number))
            rd.add_row(words[0], words[1], number)
        elif section == 'COLUMNS':
            _column_line(rd, line, fixed, number)
        elif section in ('RHS', 'RANGES'):
            _side_line(rd, section, line, fixed, number)
        elif section == 'BOUNDS':
            _bound_line(rd, line, fixed, number)
        elif section in ('QUADOBJ', 'QSECTION', 'QMATRIX'):
            _quadratic_line(rd, line, fixed, number)
        else:
            raise BadFile('%s: data outside a section' % rd.where(number))
    else:
        raise BadFile('%s: no ENDATA line' % path)
    if rd.objective is None and not rd.kinds and not rd.column_names:
        raise BadFile('%s: no ROWS or COLUMNS' % path)
    return _assemble(rd)


def _row_sides(rd):
    m = len(rd.kinds)
    l, u = np.full(m, -math.inf), np.full(m, math.inf)
    for i, kind in enumerate(rd.kinds):
        rhs = rd.rhs.get(i, 0.0)
        if abs(rhs) >= INFINITE:
            rhs = math.copysign(math.inf, rhs)
        rng = rd.ranges.get(i)
        if rng is not None and abs(rng) >= INFINITE:
            rng = math.copysign(math.inf, rng)
        if kind == 'E':
            l[i] = u[i] = rhs
            if rng is not None:
                (u if rng > 0 else l)[i] = rhs + rng
        elif kind == 'L':
            u[i] = rhs
            if rng is not None:
                l[i] = rhs - abs(rng)
        else:
            l[i] = rhs
            if rng is not None:
                u[i] = rhs + abs(rng)
    return l, u


def _lower_triangle(rd, n):
    if not rd.quadratic:
        return Coordinate(n, n, np.zeros(0, np.int64), np.zeros(0, np.int64), np.zeros(0))
    i, j, v = (np.array(c) for c in zip(*rd.quadratic))
    row, col = np.maximum(i, j), np.minimum(i, j)
    if rd.quadratic_both:
        # Both triangles given: keep the lower one, after checking the upper
        # one mirrors it.
        lower = collections.defaultdict(float)
        upper = collections.defaultdict(float)
        for a, b, value in rd.quadratic:
            (lower if a >= b else upper)[(max(a, b), min(a, b))] += value
        for key in set(upper) | {k for k in lower if k[0] != k[1]}:
            if abs(lower.get(key, 0.0) - upper.get(key, 0.0)) > 1e-12 * max(abs(lower.get(key, 0.0)), 1.0):
                raise BadFile('%s: QMATRIX is not symmetric at %s' % (rd.source, key))
        keep = i >= j
        row, col, v = row[keep], col[keep], v[keep]
    return Coordinate(n, n, row.astype(np.int64), col.astype(np.int64), v.astype(float))


def _assemble(rd):
    n, m = len(rd.column_names), len(rd.kinds)
    lb, ub = np.zeros(n), np.full(n, math.inf)
    for j, value in rd.lower.items():
        lb[j] = value
    for j, value in rd.upper.items():
        ub[j] = value
    for j in rd.negative_up - rd.lower_given:
        lb[j] = -math.inf
    q = np.zeros(n)
    for j, value in rd.cost.items():
        q[j] = value
    if rd.entries:
        row, col, value = (np.array(c) for c in zip(*rd.entries))
    else:
        row, col, value = np.zeros(0, np.int64), np.zeros(0, np.int64), np.zeros(0)
    A = Coordinate(m, n, row.astype(np.int64), col.astype(np.int64), value.astype(float))
    l, u = _row_sides(rd)
    row_names = [None] * m
    for name, i in rd.rows.items():
        row_names[i] = name
    return MpsProblem(rd.name, n, m, _lower_triangle(rd, n), A, q, l, u, rd.r, lb, ub, rd.maximize,
                      row_names, list(rd.column_names), sorted(rd.integer))
