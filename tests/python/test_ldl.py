"""dorvqp.LDL on the shared KKT matrices: inertia and rank as the data set
lists them, backward error at full rank, and re-factorisation."""

import numpy as np
import pytest
import scipy.io
import scipy.sparse as sp

import dorvqp
from conftest import shared


def kkt(name):
    """The matrix (scipy reads both triangles of a symmetric file) and the
    n, m of the QP it comes from."""
    K = sp.csc_matrix(scipy.io.mmread(str(shared("kkt", name + ".mtx"))))
    m, n = scipy.io.mminfo(str(shared("qp", name.rsplit("-", 1)[0], "A.mtx")))[:2]
    return K, n, m


def backward_error(K, x, b):
    r = np.max(np.abs(b - K @ x))
    return r / (sp.linalg.norm(K, np.inf) * np.max(np.abs(x)) + np.max(np.abs(b)))


def right_hand_sides(K):
    n = K.shape[0]
    return K @ np.column_stack([np.ones(n), np.arange(1, n + 1) / n])


# (name, null pivots): the data set's README lists QSHELL-ipm with one.
MATRICES = [("HS21-qd", 0), ("GENHS28-qd", 0), ("QAFIRO-qd", 0), ("DUAL1-qd", 0), ("LASER-qd", 0),
            ("HS21-ipm", 0), ("GENHS28-ipm", 0), ("QAFIRO-ipm", 0), ("DUAL1-ipm", 0), ("QSHELL-ipm", 1)]


@pytest.mark.parametrize("name, null", MATRICES)
def test_inertia_rank_and_backward_error(name, null):
    K, n, m = kkt(name)
    ldl = dorvqp.LDL(K)
    # [H A'; A -D] with H positive definite: n positive pivots, and one
    # negative per independent row of A.
    assert ldl.rank == n + m - null
    assert ldl.inertia == (n, m - null, null)
    if null == 0:
        B = right_hand_sides(K)
        X = ldl.solve(B)
        assert X.shape == B.shape
        assert backward_error(K, X, B) <= 1e-12
        x = ldl.solve(B[:, 0])
        assert x.shape == (n + m,)
        assert backward_error(K, x, B[:, 0]) <= 1e-12
        # The lower triangle alone is what is read.
        np.testing.assert_array_equal(dorvqp.LDL(sp.tril(K)).solve(B), X)


@pytest.mark.parametrize("name", ["QAFIRO-ipm", "DUAL1-qd"])
def test_refactor_with_new_values_on_the_same_pattern(name):
    K, n, m = kkt(name)
    ldl = dorvqp.LDL(K)
    # The diagonal changes by up to 100x either way, as between two
    # interior-point iterations.
    rng = np.random.default_rng(7)
    scale = sp.diags(10.0 ** rng.uniform(-1, 1, K.shape[0]))
    K2 = (K + (scale - sp.identity(K.shape[0])) @ sp.diags(K.diagonal())).tocsc()
    K2.sort_indices()
    assert (K2.indptr == K.indptr).all() and (K2.indices == K.indices).all()
    B = right_hand_sides(K2)
    for values in (K2, K2.data):
        ldl.refactor(values)
        assert ldl.inertia == dorvqp.LDL(K2).inertia
        assert backward_error(K2, ldl.solve(B), B) <= 1e-12


@pytest.mark.parametrize("K, b, x", [
    (sp.csc_matrix((np.zeros(3), (range(3), range(3))), shape=(3, 3)), [1, 2, 3], [0, 0, 0]),
    (sp.csc_matrix(([4.0, 3.0, 0.0], (range(3), range(3))), shape=(3, 3)), [1, 2, 3], [0.25, 2 / 3, 0]),
    (np.diag([4.0, 3.0, 0.0]), [1, 2, 3], [0.25, 2 / 3, 0]),
], ids=["zero values on a pattern", "stored zero pivot", "zero pivot without entries"])
def test_null_directions_are_left_out(K, b, x):
    np.testing.assert_allclose(dorvqp.LDL(K).solve(np.array(b, float)), x, rtol=0, atol=1e-15)


def test_a_dependent_row_adds_nothing_outside_the_range():
    # (1, -1) is outside the range of [1 1; 1 1]: the null pivot's
    # component stays zero, whichever row is pivoted on.
    x = dorvqp.LDL(np.ones((2, 2))).solve(np.array([1.0, -1.0]))
    assert abs(abs(x).sum() - 1.0) < 1e-14 and abs(abs(x.sum()) - 1.0) < 1e-14, x


def test_singular_and_empty_matrices():
    zero = dorvqp.LDL(sp.csc_matrix((3, 3)))
    assert (zero.rank, zero.inertia) == (0, (0, 0, 3))
    # [1 1; 1 1] has one null direction; diag(2, -3) full rank, indefinite.
    assert dorvqp.LDL(np.ones((2, 2))).inertia == (1, 0, 1)
    d = dorvqp.LDL(np.diag([2.0, -3.0]))
    assert d.inertia == (1, 1, 0)
    np.testing.assert_allclose(d.solve(np.array([[2.0, 4.0], [3.0, 6.0]])), [[1.0, 2.0], [-1.0, -2.0]])
    assert d.solve(np.zeros((2, 0))).shape == (2, 0)
