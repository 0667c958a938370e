"""Bad input raises dorvqp.Error, a ValueError, with the library's message
and the host's error identifier where the host raised it."""

import numpy as np
import pytest
import scipy.sparse as sp

import dorvqp
from conftest import small_qp

LIBRARY = "dorv:dorvQelError:unhandledError"


def with_(**changes):
    p = small_qp()
    p.update(changes)
    return p


@pytest.mark.parametrize("problem, text", [
    (with_(P=sp.csc_matrix(np.ones((2, 3)))), "P is 2x3, expected 2x2"),
    (with_(A=sp.csc_matrix(np.ones((3, 3)))), "A is 3x3, expected 3x2"),
    (with_(P=sp.csc_matrix([[np.nan, 0.0], [0.0, 1.0]])), "P holds a non-finite value at (1,1)"),
    (with_(A=sp.csc_matrix([[1.0, np.inf], [1.0, 0.0], [0.0, 1.0]])), "A holds a non-finite value at (1,2)"),
    (with_(P=sp.csc_matrix([[4.0, 1.0], [2.0, 2.0]])), "P is not symmetric"),
    (with_(q=[1.0, np.nan]), "q holds a non-finite value at entry 2"),
    # Beyond 1e150 products of two entries overflow: refused, naming the entry.
    (with_(q=[1.0, -1e151]), "q holds -1e+151 at entry 2, beyond the largest magnitude the solver takes (1e150)"),
    (with_(P=sp.csc_matrix([[2e200, 0.0], [0.0, 1.0]])), "P holds 2e+200 at (1,1), beyond the largest magnitude"),
    (with_(A=sp.csc_matrix([[1.0, -1e308], [1.0, 0.0], [0.0, 1.0]])), "A holds -1e+308 at (1,2), beyond the largest"),
    (with_(l=[1.0, 0.0]), "l has 2 entries, expected 3"),
    (with_(u=[1.0, 0.7, 0.7, 1.0]), "u has 4 entries, expected 3"),
    (with_(l=[1.0, 0.8, 0.0]), "row 2 has lower bound 0.800000 above upper bound 0.700000"),
    (with_(l=[1.0, np.nan, 0.0]), "bound of row 2 is NaN"),
    (with_(l=[1.0, np.inf, 0.0], u=[1.0, np.inf, 0.7]), "row 2 has an infinite bound on the wrong side"),
    (with_(lb=[0.0]), "lb has 1 entries, expected 2"),
    (with_(lb=[0.0, 2.0], ub=[1.0, 1.0]), "variable 2 has lower bound"),
    (with_(r=np.nan), "r is not finite"),
])
def test_the_library_refuses_bad_problems(problem, text):
    with pytest.raises(dorvqp.Error) as raised:
        dorvqp.solve(**problem)
    assert isinstance(raised.value, ValueError)
    assert text in str(raised.value)
    assert raised.value.identifier is None


@pytest.mark.parametrize("problem, text", [
    (with_(P=sp.csc_matrix(np.identity(2), dtype=complex)), "P must hold real numbers"),
    (with_(A=np.array([["1", "2"]] * 3)), "A must hold real numbers"),
    (with_(q=["a", "b"]), "q must hold real numbers"),
    (with_(q=np.ones((2, 2))), "q must be a vector"),
    (with_(P=np.ones(2)), "P must be a matrix"),
])
def test_wrong_types_and_shapes_raise_value_error(problem, text):
    with pytest.raises(ValueError, match=text):
        dorvqp.solve(**problem)


def test_ldl_refuses_what_it_cannot_factor():
    cases = [
        (lambda: dorvqp.LDL(sp.csc_matrix(np.ones((3, 4)))), "Equation solver must get a square matrix.", LIBRARY),
        (lambda: dorvqp.LDL(sp.csc_matrix([[1.0, 0.0], [np.nan, 1.0]])),
         "K holds a non-finite value at row 1, column 0", None),
        (lambda: dorvqp.LDL(sp.identity(2)).solve(np.ones(3)),
         "RHS and solution vector must have as many rows as the matrix.", LIBRARY),
        (lambda: dorvqp.LDL(sp.identity(2)).refactor([1.0]), "values has 1 entries, the pattern 2", None),
        (lambda: dorvqp.LDL(sp.identity(2)).refactor(sp.csc_matrix(np.ones((2, 2)))), "another pattern", None),
        (lambda: dorvqp.LDL(sp.identity(2)).refactor([1.0, np.inf]), "non-finite value at row 1, column 1", None),
    ]
    for call, text, identifier in cases:
        with pytest.raises(dorvqp.Error) as raised:
            call()
        assert text in str(raised.value)
        assert raised.value.identifier == identifier
    with pytest.raises(ValueError, match="K must hold real numbers"):
        dorvqp.LDL(sp.identity(2, dtype=complex))
    with pytest.raises(ValueError, match="b must be a vector or a matrix"):
        dorvqp.LDL(sp.identity(2)).solve(np.ones((2, 1, 1)))


def test_a_failed_refactor_leaves_no_factors_to_use():
    ldl = dorvqp.LDL(sp.identity(2))
    with pytest.raises(dorvqp.Error):
        ldl.refactor([1.0, np.nan])
    # The values were refused before the factor object saw them.
    assert ldl.rank == 2
    np.testing.assert_allclose(ldl.solve([1.0, 2.0]), [1.0, 2.0])


def test_read_names_the_missing_file(tmp_path):
    with pytest.raises(dorvqp.Error) as raised:
        dorvqp.read(tmp_path / "nowhere")
    assert "nowhere" in str(raised.value)
    (tmp_path / "half").mkdir()
    (tmp_path / "half" / "P.mtx").write_text("%%MatrixMarket matrix coordinate real symmetric\n2 2 1\n1 1 x\n")
    with pytest.raises(dorvqp.Error, match="half"):
        dorvqp.read(tmp_path / "half")
