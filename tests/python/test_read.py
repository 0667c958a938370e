"""dorvqp.read gives the problem directory's data, P whole."""

import numpy as np

import dorvqp
from conftest import load, qp_directory


def test_read_gives_the_files_contents():
    for name in ["HS21", "QAFIRO", "DUAL1"]:
        directory = qp_directory(name)
        expected = load(directory)
        problem = dorvqp.read(directory)
        assert problem.name == name
        for key in ["P", "A"]:
            got = getattr(problem, key)
            assert got.format == "csc" and got.shape == expected[key].shape
            np.testing.assert_array_equal(got.toarray(), expected[key].toarray())
        for key in ["q", "l", "u"]:
            np.testing.assert_array_equal(getattr(problem, key), expected[key])
        assert problem.r == expected["r"]
        # Directories keep bounds as rows of A.
        assert problem.lb is None and problem.ub is None and problem.maximize is False
        assert problem._fields == ("P", "q", "A", "l", "u", "lb", "ub", "r", "maximize")


def test_symmetric_completion_of_one_triangle_or_both():
    import scipy.sparse as sp
    from dorvqp import _convert

    full = sp.csc_matrix(np.array([[2.0, 1.0, 0.0], [1.0, 3.0, 4.0], [0.0, 4.0, 5.0]]))
    mixed = sp.csc_matrix(np.array([[2.0, 1.0, 0.0], [1.0, 3.0, 0.0], [0.0, 4.0, 5.0]]))
    for given in [sp.tril(full), sp.triu(full), full, mixed]:
        np.testing.assert_array_equal(_convert.symmetric(sp.csc_matrix(given)).toarray(), full.toarray())
