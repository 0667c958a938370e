"""The user's matrices and vectors as the arrays the extension takes."""

import numpy as np
import scipy.sparse as sp


def real_array(name, value):
    """value as a numpy array of real numbers (booleans and integers become
    float64 later); ValueError for complex, object or text values."""
    array = np.asarray(value)
    if array.dtype.kind not in "biuf":
        raise ValueError(f"{name} must hold real numbers, not {array.dtype}")
    return array


def vector(name, value, length=None):
    """A float64 vector from an array of shape (n,), (n, 1) or (1, n)."""
    array = real_array(name, value)
    if array.ndim == 2 and 1 in array.shape:
        array = array.reshape(-1)
    if array.ndim != 1:
        raise ValueError(f"{name} must be a vector, got shape {array.shape}")
    if length is not None and array.size != length:
        raise ValueError(f"{name} has {array.size} entries, expected {length}")
    return np.ascontiguousarray(array, dtype=np.float64)


def bound(name, value, length, default):
    """A bound vector, `length` times `default` (an infinity) when value is
    None; the solver checks the length of a given one."""
    if value is None:
        return np.full(length, default)
    return vector(name, value)


def csc(name, matrix):
    """(rows, cols, indptr, indices, data) of a scipy.sparse matrix (any
    format) or a dense 2-D array. A CSC matrix with int64 indices and float64
    values passes its own arrays, uncopied."""
    if sp.issparse(matrix):
        if matrix.dtype.kind not in "biuf":
            raise ValueError(f"{name} must hold real numbers, not {matrix.dtype}")
        matrix = matrix.tocsc()
    else:
        array = real_array(name, matrix)
        if array.ndim != 2:
            raise ValueError(f"{name} must be a matrix, got shape {array.shape}")
        matrix = sp.csc_matrix(array, dtype=np.float64)
    rows, cols = matrix.shape
    return (rows, cols, matrix.indptr.astype(np.int64, copy=False),
            matrix.indices.astype(np.int64, copy=False),
            matrix.data.astype(np.float64, copy=False))


def empty(rows, cols):
    """The parts of an all-zero rows x cols matrix."""
    return (rows, cols, np.zeros(cols + 1, dtype=np.int64),
            np.zeros(0, dtype=np.int64), np.zeros(0))


def matrix(parts):
    """A scipy.sparse CSC matrix from (rows, cols, indptr, indices, data)."""
    rows, cols, indptr, indices, data = parts
    return sp.csc_matrix((data, indices, indptr), shape=(rows, cols))


def symmetric(lower_or_both):
    """The whole symmetric matrix of one that holds one triangle, or both
    (equal where both hold an entry)."""
    lower = sp.tril(lower_or_both, -1, format="csc")
    upper = sp.triu(lower_or_both, 1, format="csc").T.tocsc()
    twice = lower.multiply(upper != 0)
    strict = lower + upper - twice
    return (strict + strict.T + sp.diags(lower_or_both.diagonal())).tocsc()
