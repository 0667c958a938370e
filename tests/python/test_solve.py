"""dorvqp.solve and dorvqp.solve_qp: agreement with the command-line
program, every accepted form of the input, bounds, certificates, settings."""

import math

import numpy as np
import pytest
import scipy.sparse as sp

import dorvqp
from conftest import command_line_solution, load, qp_directory, small_qp


@pytest.mark.parametrize("name", ["HS21", "GENHS28", "QAFIRO", "DUAL1", "LOTSCHD", "QPCBLEND", "CVXQP1_S"])
def test_matches_the_command_line(name, tmp_path):
    directory = qp_directory(name)
    status, objective, x = command_line_solution(directory, tmp_path)
    p = load(directory)
    r = dorvqp.solve(p["P"], p["q"], p["A"], p["l"], p["u"], r=p["r"])
    assert (r.status, status) == ("optimal", "optimal")
    assert abs(r.obj - objective) <= 1e-9 * max(1.0, abs(objective))
    assert np.max(np.abs(r.x - x)) <= 1e-7 * max(1.0, np.max(np.abs(x)))
    # The objective reported is the one of the returned x on the user's data.
    xPx = r.x @ (p["P"] @ r.x)
    assert r.obj == pytest.approx(0.5 * xPx + p["q"] @ r.x + p["r"], rel=1e-12, abs=1e-12)
    assert (r.x.shape, r.y.shape, r.z.shape) == ((p["q"].size,), (p["l"].size,), (p["q"].size,))
    assert r.certificate_y is None and r.certificate_z is None and r.direction is None


FORMS = {
    "csc": lambda M: M.tocsc(),
    "csr": lambda M: M.tocsr(),
    "sparse array": lambda M: sp.csc_array(M),
    "coo": lambda M: M.tocoo(),
    "dense": lambda M: M.toarray(),
    "dense list": lambda M: M.toarray().tolist(),
    "lower triangle": lambda M: sp.tril(M, format="csc"),
    "upper triangle": lambda M: sp.triu(M, format="coo"),
    "int32 indices, float32 values": lambda M: sp.csc_matrix(M, dtype=np.float32),
    "integer values": lambda M: M.toarray().astype(np.int64),
}


@pytest.mark.parametrize("form", FORMS)
def test_every_form_of_P_gives_the_same_solution(form):
    p = small_qp()
    reference = dorvqp.solve(**p)
    r = dorvqp.solve(FORMS[form](p["P"]), p["q"], p["A"], p["l"], p["u"])
    assert r.status == "optimal"
    np.testing.assert_allclose(r.x, [0.3, 0.7], atol=1e-9)
    np.testing.assert_allclose(r.x, reference.x, rtol=0, atol=1e-12)


@pytest.mark.parametrize("form", ["csr", "coo", "dense", "integer values"])
def test_every_form_of_A_gives_the_same_solution(form):
    p = small_qp()
    reference = dorvqp.solve(**p)
    r = dorvqp.solve(p["P"], p["q"], FORMS[form](p["A"]), p["l"], p["u"])
    np.testing.assert_allclose(r.x, reference.x, rtol=0, atol=1e-12)


def test_csc_with_int64_indices_and_float64_values_is_passed_uncopied():
    from dorvqp import _convert

    M = sp.csc_matrix(np.array([[1.0, 0.0], [2.0, 3.0]]))
    M.indices, M.indptr = M.indices.astype(np.int64), M.indptr.astype(np.int64)
    rows, cols, indptr, indices, data = _convert.csc("M", M)
    assert (rows, cols) == (2, 2)
    assert indptr is M.indptr and indices is M.indices and data is M.data


def test_bounds_as_lb_ub_or_as_rows_and_infinity_as_inf_or_1e20():
    p = small_qp()
    as_rows = dorvqp.solve(**p)
    A, l, u = p["A"][:1], p["l"][:1], p["u"][:1]
    variants = [
        dict(lb=[0.0, 0.0], ub=[0.7, 0.7]),
        dict(lb=np.zeros(2), ub=np.array([[0.7], [0.7]])),
    ]
    for bounds in variants:
        r = dorvqp.solve(p["P"], p["q"], A, l, u, **bounds)
        assert r.status == "optimal"
        np.testing.assert_allclose(r.x, as_rows.x, atol=1e-9)
        assert r.z.shape == (2,)
    # A free side as inf, as 1e20, or lb/ub left out.
    A2 = sp.vstack([A, sp.csc_matrix([[1.0, -1.0]])])
    ends = [(-np.inf, np.inf), (-1e20, 1e20), (-9e19, 9.5e19)]
    solutions = [dorvqp.solve(p["P"], p["q"], A2, [1.0, lo], [1.0, hi], lb=[lo, lo], ub=[hi, hi]).x
                 for lo, hi in ends]
    solutions.append(dorvqp.solve(p["P"], p["q"], A, l, u).x)
    for x in solutions[1:]:
        np.testing.assert_allclose(x, solutions[0], atol=1e-9)
    # Only one of lb, ub, or of l, u: the other side is free.
    r = dorvqp.solve(p["P"], p["q"], None, [], [], lb=[1.0, 2.0])
    np.testing.assert_allclose(r.x, [1.0, 2.0], atol=1e-8)
    r = dorvqp.solve(p["P"], p["q"], sp.identity(2), [1.0, 2.0], None)
    np.testing.assert_allclose(r.x, [1.0, 2.0], atol=1e-8)
    r = dorvqp.solve(p["P"], p["q"], sp.identity(2), None, [-1.0, -2.0])
    np.testing.assert_allclose(r.x, [-1.0, -2.0], atol=1e-8)


def test_maximize_and_the_constant():
    # maximise -x^2 + 4x + 1 (P = -2): x = 2, objective 5.
    r = dorvqp.solve(sp.csc_matrix([[-2.0]]), [4.0], None, [], [], r=1.0, maximize=True)
    assert r.status == "optimal"
    assert r.x == pytest.approx([2.0], abs=1e-8)
    assert r.obj == pytest.approx(5.0, rel=1e-9)


def test_an_lp_without_P():
    # min -x1 - x2 s.t. x1 + 2 x2 <= 4, 3 x1 + x2 <= 6, x >= 0: x = (1.6, 1.2).
    r = dorvqp.solve(None, [-1.0, -1.0], [[1.0, 2.0], [3.0, 1.0]], [-np.inf] * 2, [4.0, 6.0], lb=[0, 0])
    assert r.status == "optimal"
    np.testing.assert_allclose(r.x, [1.6, 1.2], atol=1e-8)


def test_primal_infeasible_gives_a_farkas_certificate():
    # x1 + x2 <= -1 with x >= 0.
    A, l, u, lb, ub = sp.csc_matrix([[1.0, 1.0]]), np.array([-np.inf]), np.array([-1.0]), np.zeros(2), np.full(2, np.inf)
    r = dorvqp.solve(sp.identity(2), [0.0, 0.0], A, l, u, lb=lb, ub=ub)
    assert r.status == "primal_infeasible"
    y, z = r.certificate_y, r.certificate_z
    size = max(np.max(np.abs(y)), np.max(np.abs(z)))
    assert size > 0
    assert np.max(np.abs(A.T @ y + z)) <= 1e-9 * size
    pos, neg = np.maximum(y, 0), np.minimum(y, 0)
    with np.errstate(invalid="ignore"):
        support = np.sum(np.where(pos > 0, u * pos, 0)) + np.sum(np.where(neg < 0, l * neg, 0)) \
            + np.sum(np.where(z > 0, ub * z, 0)) + np.sum(np.where(z < 0, lb * z, 0))
    assert support < -1e-9 * size
    assert r.direction is None
    # No feasible point: its objective and gap are unknown, NaN. The presolve
    # proves this one itself, with no iterate whose residuals there would be;
    # a solve without it returns its best iterate's.
    assert np.isnan(r.obj) and np.isnan(r.gap) and np.isnan(r.pres) and np.isnan(r.dres)
    plain = dorvqp.solve(sp.identity(2), [0.0, 0.0], A, l, u, lb=lb, ub=ub, presolve=False)
    assert plain.status == "primal_infeasible"
    assert np.isnan(plain.obj) and np.isnan(plain.gap) and np.isfinite(plain.pres) and np.isfinite(plain.dres)
    assert dorvqp.solve_qp(np.identity(2), [0.0, 0.0], G=[1.0, 1.0], h=[-1.0], lb=[0, 0]) is None


def test_dual_infeasible_gives_a_ray():
    # min -x1 s.t. x1 - x2 <= 0, x2 >= 0: unbounded along d = (1, 1).
    q = np.array([-1.0, 0.0])
    A = sp.csc_matrix([[1.0, -1.0]])
    r = dorvqp.solve(None, q, A, [-np.inf], [0.0], lb=[-np.inf, 0.0])
    assert r.status == "dual_infeasible"
    d = r.direction
    size = np.max(np.abs(d))
    assert q @ d < -1e-9 * size
    assert (A @ d)[0] <= 1e-9 * size and d[1] >= -1e-9 * size
    assert r.certificate_y is None
    assert np.isnan(r.obj) and np.isnan(r.gap)


def qpsolvers_form(p):
    """G, h, A, b of a problem l <= A x <= u: equality rows to A x = b, the
    finite sides of the others to G x <= h."""
    A, l, u = p["A"].tocsr(), p["l"], p["u"]
    equal = l == u
    upper = ~equal & (u < 9e19)
    lower = ~equal & (l > -9e19)
    G = sp.vstack([A[upper], -A[lower]], format="csc")
    h = np.concatenate([u[upper], -l[lower]])
    return G, h, A[equal], l[equal]


@pytest.mark.parametrize("name", ["HS21", "GENHS28", "QAFIRO", "DUAL1"])
def test_solve_qp_agrees_with_solve(name):
    p = load(qp_directory(name))
    r = dorvqp.solve(p["P"], p["q"], p["A"], p["l"], p["u"])
    G, h, A, b = qpsolvers_form(p)
    x = dorvqp.solve_qp(p["P"], p["q"], G, h, A if A.shape[0] else None, b if A.shape[0] else None)
    assert r.status == "optimal"
    assert np.max(np.abs(x - r.x)) <= 1e-7 * max(1.0, np.max(np.abs(r.x)))


def test_solve_qp_with_bounds_and_dense_arrays():
    # min 1/2 |x|^2 - 2 x1 - x2  s.t. x1 - x2 <= 0.4 (G x <= h), x1 + x2 = 1.5 (A x = b), 0 <= x <= 1.
    x = dorvqp.solve_qp(np.identity(2), np.array([-2.0, -1.0]), G=np.array([1.0, -1.0]), h=np.array([0.4]),
                        A=np.array([[1.0, 1.0]]), b=np.array([1.5]), lb=np.zeros(2), ub=np.ones(2),
                        initvals=np.zeros(2))
    np.testing.assert_allclose(x, [0.95, 0.55], atol=1e-8)
    with pytest.raises(ValueError, match="G and h"):
        dorvqp.solve_qp(np.identity(2), [1.0, 1.0], G=[1.0, 0.0])
    with pytest.raises(ValueError, match="2 columns"):
        dorvqp.solve_qp(np.identity(2), [1.0, 1.0], G=[[1.0, 0.0, 1.0]], h=[1.0])


def test_settings_by_keyword():
    p = small_qp()
    assert dorvqp.solve(**p, max_iter=1).status == "max_iterations"
    reference = dorvqp.solve(**p)
    # Every default given back explicitly changes nothing.
    again = dorvqp.solve(**p, **dorvqp.default_settings())
    np.testing.assert_array_equal(again.x, reference.x)
    loose = dorvqp.solve(**p, tolerance=1e-4, gap_tolerance=1e-4, polish=False, time_limit=10)
    assert loose.status == "optimal" and loose.iters <= reference.iters
    assert dorvqp.default_settings()["tolerance_rel"] == 0.0
    # A cost of 1e30 leaves a dual residual 1e-9 absolute cannot hold (on the augmented system; the
    # normal equations' elimination can cancel it exactly); relative to |q| it passes.
    huge = dict(P=sp.diags([2.0, 2.0], format="csc"), q=[1e30, 1.0], A=sp.csc_matrix([[1.0, 1.0]]), l=[-1.0],
                u=[1.0], lb=[-1.0, -1.0], ub=[1.0, 1.0])
    assert dorvqp.solve(**huge, kkt_form="augmented").status != "optimal"
    assert dorvqp.solve(**huge, tolerance_rel=1e-9).status == "optimal"


def test_either_kkt_form_solves_an_lp_alike():
    # min x1 + 2 x2 s.t. x1 + x2 >= 1, x1 - x2 = 0.2, 0 <= x <= 5: x = (0.6, 0.4).
    A = sp.csc_matrix([[1.0, 1.0], [1.0, -1.0]])
    lp = dict(P=None, q=[1.0, 2.0], A=A, l=[1.0, 0.2], u=[np.inf, 0.2], lb=[0.0, 0.0], ub=[5.0, 5.0])
    results = {form: dorvqp.solve(**lp, kkt_form=form) for form in ("auto", "augmented", "normal")}
    for form, r in results.items():
        assert r.status == "optimal", form
        np.testing.assert_allclose(r.x, [0.6, 0.4], atol=1e-8)
        assert abs(r.obj - 1.4) <= 1e-9
    assert dorvqp.default_settings()["kkt_form"] == "auto"


@pytest.mark.parametrize("keywords, error, text", [
    ({"tol": 1e-6}, TypeError, "unknown setting 'tol'"),
    ({"max_iterations": 3}, TypeError, "unknown setting"),
    ({"tolerance": "1e-9"}, TypeError, "tolerance must be a number"),
    ({"tolerance": True}, TypeError, "tolerance must be a number"),
    ({"max_iter": 1.5}, TypeError, "max_iter must be an integer"),
    ({"polish": 1}, TypeError, "polish must be True or False"),
    ({"verbose": "yes"}, TypeError, "verbose must be an integer"),
    ({"max_iter": 2**40}, OverflowError, "max_iter does not fit a C int"),
    # The ranges are the library's (dorvqp.Error, a ValueError), naming the
    # field of Settings.
    ({"tolerance": -1.0}, dorvqp.Error, "settings: tolerance must be a finite number above 0, got -1"),
    ({"tolerance_rel": -1e-9}, dorvqp.Error, "settings: toleranceRel must be a finite number of at least 0"),
    ({"time_limit": math.nan}, dorvqp.Error, "settings: timeLimit must be a finite number of at least 0"),
    ({"max_iter": -1}, dorvqp.Error, "settings: maxIterations must be a count of at least 0"),
    ({"verbose": 3}, dorvqp.Error, "settings: verbosity must be 0, 1 or 2, got 3"),
    ({"step_to_boundary": 1.5}, dorvqp.Error, r"settings: stepToBoundary must be in \(0, 1\]"),
    ({"kkt_form": "cholesky"}, ValueError, "kkt_form must be 'auto', 'augmented' or 'normal'"),
    ({"kkt_form": 2}, ValueError, "kkt_form must be"),
])
def test_bad_settings_raise(keywords, error, text):
    with pytest.raises(error, match=text):
        dorvqp.solve(**small_qp(), **keywords)


def test_verbose_prints_the_log_on_python_stdout(capsys):
    dorvqp.solve(**small_qp())
    assert capsys.readouterr().out == ""
    dorvqp.solve(**small_qp(), verbose=True)
    lines = capsys.readouterr().out.splitlines()
    assert lines[0].startswith("presolve: ")
    assert lines[1].split()[:2] == ["iter", "objective"]
    assert len(lines) >= 4
    dorvqp.solve(**small_qp(), verbose=2)
    assert len(capsys.readouterr().out.splitlines()) >= len(lines)


def test_presolve_keyword_turns_the_presolve_off(capsys):
    presolved = dorvqp.solve(**small_qp(), verbose=True)
    assert capsys.readouterr().out.startswith("presolve: ")
    plain = dorvqp.solve(**small_qp(), verbose=True, presolve=False)
    assert "presolve" not in capsys.readouterr().out
    assert presolved.status == plain.status == "optimal"
    assert abs(presolved.obj - plain.obj) <= 1e-9 * max(1.0, abs(plain.obj))


def test_solve_of_what_read_gives():
    directory = qp_directory("HS21")
    problem = dorvqp.read(directory)
    r = dorvqp.solve(*problem)
    assert r.status == "optimal"
    assert r.obj == pytest.approx(-99.96, rel=1e-9)


def test_rows_beyond_double_precision_end_optimal_inaccurate():
    # Rows of 1e5..1e6 coefficients with sides of 3.75e12: one rounding unit
    # of their sums is 4e-4, so 1e-9 absolute cannot be met there; the
    # point is as good as double precision allows.
    n = 200
    A = sp.csc_matrix(1e5 + 9e5 * np.random.default_rng(0).random((2, n)))
    r = dorvqp.solve(sp.identity(n, format="csc"), np.zeros(n), A, [3.75e12, 2.5e12], [3.75e12, 2.5e12])
    assert r.status == "optimal_inaccurate"
    assert r.dres <= 1e-9 and 1e-9 < r.pres < 1e-2
    assert dorvqp.solve_qp(sp.identity(n, format="csc"), np.zeros(n), A=A, b=[3.75e12, 2.5e12]) is not None
