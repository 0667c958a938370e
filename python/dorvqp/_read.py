"""dorvqp.read: a problem file or directory as the arguments of solve."""

import collections
import os
import warnings

from . import _convert, _dorvqp

_Fields = collections.namedtuple("Problem", "P q A l u lb ub r maximize")


class Problem(_Fields):
    """P (whole and symmetric, CSC), q, A (CSC), l, u, lb, ub (None for a
    free x), r and maximize, in the order of solve's arguments:
    dorvqp.solve(*problem, **settings). .name is the problem's name."""

    name = ""


class ReadWarning(UserWarning):
    """A problem file read anyway, as "FILE:LINE: text": repeated entries
    summed, an UP bound below 0 without LO, dropped N rows, relaxed integer
    columns, ..."""


def read(path, relax_integers=False):
    """The problem at path: a problem directory (P.mtx, A.mtx, q.mtx, l.mtx,
    u.mtx, r.txt) or any other problem file the solver reads ("-" is
    standard input). Integer and semi-continuous columns of an MPS file are
    refused unless relax_integers asks for the continuous relaxation. The
    reader's warnings are issued as ReadWarning; a fault raises dorvqp.Error
    naming the file and the fault."""
    name, P, q, A, l, u, lb, ub, r, maximize, notes = _dorvqp.read(os.fspath(path), bool(relax_integers))
    for note in notes:
        warnings.warn(note, ReadWarning, stacklevel=2)
    problem = Problem(_convert.symmetric(_convert.matrix(P)), q, _convert.matrix(A), l, u,
                      lb if lb.size else None, ub if ub.size else None, r, maximize)
    problem.name = name
    return problem
