"""dorvqp.LDL: the library's sparse symmetric indefinite factorisation."""

import numpy as np
import scipy.sparse as sp

from . import _convert, _dorvqp


class LDL(_dorvqp.LDL):
    """LDL' factors of a sparse symmetric (indefinite) matrix K.

    K: scipy.sparse (any format) or a dense array; its lower triangle is
    read, diagonal included, and entries above the diagonal are ignored, so
    K may hold both triangles. Pivots below 1e-10 of the (scaled) matrix's
    norm are null: .rank counts the others, and a solve leaves the null
    directions out. .inertia is (positive, negative, zero) pivot counts.
    Raises dorvqp.Error for a matrix that is not square or holds values that
    are not finite. One thread at a time per object.
    """

    def __init__(self, K):
        parts = _convert.csc("K", K)
        self._indptr, self._indices = parts[2], parts[3]
        super().__init__(parts)

    def refactor(self, values):
        """Factors new values on the same pattern: a sparse matrix with the
        pattern of K, or the values in the order of K's entries (K.data of
        K in CSC form)."""
        if sp.issparse(values):
            parts = _convert.csc("values", values)
            if not (np.array_equal(parts[2], self._indptr)
                    and np.array_equal(parts[3], self._indices)):
                raise _dorvqp.Error("values: a matrix with another pattern than K")
            values = parts[4]
        super().refactor(_convert.vector("values", values))

    def solve(self, b):
        """x with K x = b, for b a vector (n,) or a matrix (n, k) of
        right-hand sides; x has b's shape."""
        b = _convert.real_array("b", b)
        if b.ndim not in (1, 2):
            raise ValueError(f"b must be a vector or a matrix, got shape {b.shape}")
        columns = b.reshape(b.shape[0], -1) if b.ndim == 1 else b
        x = super().solve(np.asfortranarray(columns, dtype=np.float64))
        return x.reshape(b.shape)
