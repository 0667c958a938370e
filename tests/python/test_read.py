"""dorvqp.read gives the problem directory's data, P whole."""

import warnings

import numpy as np
import pytest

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


# min x + 4y, x + y <= 5, x >= 1, with y integer between markers and an UP
# bound below 0 without LO (a warning) when asked.
def mps_text(integer_y=False, negative_upper=False):
    return ("NAME cli\nROWS\n N COST\n L LIM1\n G LIM2\nCOLUMNS\n XONE COST 1 LIM1 1\n XONE LIM2 1\n"
            + (" M1 'MARKER' 'INTORG'\n" if integer_y else "") + " YTWO COST 4 LIM1 1\n"
            + (" M2 'MARKER' 'INTEND'\n" if integer_y else "") + "RHS\n RHS LIM1 5 LIM2 1\nBOUNDS\n UP BND YTWO "
            + ("-1" if negative_upper else "3") + "\nENDATA\n")


def test_read_passes_the_readers_warnings_on(tmp_path):
    path = tmp_path / "negative.mps"
    path.write_text(mps_text(negative_upper=True))
    with pytest.warns(dorvqp.ReadWarning, match=r"negative\.mps:13: UP bound -1 on 'YTWO'"):
        problem = dorvqp.read(path)
    assert problem.lb[1] == -np.inf
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        (tmp_path / "plain.mps").write_text(mps_text())
        dorvqp.read(tmp_path / "plain.mps")


def test_read_relaxes_integers_only_when_asked(tmp_path):
    path = tmp_path / "integer.mps"
    path.write_text(mps_text(integer_y=True))
    with pytest.raises(dorvqp.Error, match=r"integer\.mps:10: column 'YTWO' is integer"):
        dorvqp.read(path)
    with pytest.warns(dorvqp.ReadWarning, match="relaxed to continuous"):
        problem = dorvqp.read(path, relax_integers=True)
    result = dorvqp.solve(*problem)
    assert result.status == "optimal" and abs(result.obj - 1.0) < 1e-9
