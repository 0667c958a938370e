#!/usr/bin/env python3
"""Writes a 3-D grid Laplacian saddle-point (KKT) matrix in Matrix Market form.

    grid-saddle.py OUT.mtx [NX NY NZ]      (default 160 40 40: 294,400 rows)

K = [A  B'; B  -delta I]: A is the 7-point Laplacian of an NX x NY x NZ grid
(Dirichlet boundary, positive definite), B averages the unknowns of each 2x2x2
cell (one row per cell, full row rank) and delta = 1e-6, so K is quasi-definite:
NX*NY*NZ positive and (NX/2)(NY/2)(NZ/2) negative eigenvalues. Only the lower
triangle is written (symmetric storage), rows sorted within each column.
"""
import sys

DELTA = 1.0e-6


def main(argv):
    if len(argv) not in (2, 5):
        sys.exit(__doc__)
    nx, ny, nz = (int(a) for a in argv[2:5]) if len(argv) == 5 else (160, 40, 40)
    if min(nx, ny, nz) < 2 or nx % 2 or ny % 2 or nz % 2:
        sys.exit("grid-saddle.py: NX, NY, NZ must be even and at least 2")
    n = nx * ny * nz
    cx, cy, cz = nx // 2, ny // 2, nz // 2
    m = cx * cy * cz

    def node(i, j, k):
        return i + nx * (j + ny * k)

    def cell(i, j, k):
        return n + i // 2 + cx * (j // 2 + cy * (k // 2))

    columns = []   # per column: (row, value) with row >= column, zero-based
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                c = node(i, j, k)
                entries = [(c, 6.0)]
                if i + 1 < nx: entries.append((node(i + 1, j, k), -1.0))
                if j + 1 < ny: entries.append((node(i, j + 1, k), -1.0))
                if k + 1 < nz: entries.append((node(i, j, k + 1), -1.0))
                entries.append((cell(i, j, k), 0.125))
                columns.append(entries)
    columns.extend([(n + c, -DELTA)] for c in range(m))

    nnz = sum(len(col) for col in columns)
    with open(argv[1], "w") as out:
        out.write("%%MatrixMarket matrix coordinate real symmetric\n")
        out.write(f"% 3-D grid Laplacian saddle matrix {nx}x{ny}x{nz}: {n} positive, {m} negative\n")
        out.write(f"{n + m} {n + m} {nnz}\n")
        for j, col in enumerate(columns):
            out.write("".join(f"{r + 1} {j + 1} {v:.17g}\n" for r, v in sorted(col)))


if __name__ == "__main__":
    main(sys.argv)
