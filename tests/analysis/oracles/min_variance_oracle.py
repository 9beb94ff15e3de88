"""Expected minimum-variance results for test_analysis, from numpy.linalg.eigh (run once;
committed as min_variance_expected.txt). The data are those of min_variance_test.cpp; records
with a fill value or a non-finite value are left out, the covariance is the population one
(numpy.cov with bias=True), and the eigenvectors (rows) are ordered by decreasing eigenvalue
with the program's sign rules applied.
Usage: /usr/bin/python3 min_variance_oracle.py > ../min_variance_expected.txt
"""
import numpy as np


def dataset(case):
    j = np.arange(300, dtype=float)
    if case == 0:
        x = 5 * np.sin(0.05 * j) + 0.3 * np.cos(0.7 * j)
        y = 2 * np.cos(0.05 * j) + 0.1 * np.sin(1.3 * j)
        z = 0.4 * np.sin(0.05 * j + 1) + 0.05 * np.cos(2.1 * j) + 30
    elif case == 1:
        x = -3 * np.cos(0.11 * j) + 0.02 * np.sin(0.9 * j) + 10
        y = 1.5 * np.sin(0.11 * j) - 0.7 * np.cos(0.11 * j)
        z = 0.9 * np.cos(0.11 * j) + 0.3 * np.sin(0.31 * j) - 4
    else:
        x = 1e5 + np.sin(0.2 * j)
        y = -2e5 + 0.5 * np.sin(0.2 * j + 0.5)
        z = 3e5 + 0.25 * np.cos(0.37 * j)
    x[10] = 1e99
    y[20] = np.nan
    z[30] = -1e32
    return x, y, z


def solve(x, y, z):
    keep = np.isfinite(x) & np.isfinite(y) & np.isfinite(z)
    keep &= (np.abs(x) < 1e30) & (np.abs(y) < 1e30) & (np.abs(z) < 1e30)
    c = np.cov(np.vstack([x[keep], y[keep], z[keep]]), bias=True)
    values, vectors = np.linalg.eigh(c)
    rows = vectors.T.copy()
    values = values.copy()

    def swap(a, b):
        values[[a, b]] = values[[b, a]]
        rows[[a, b]] = rows[[b, a]]

    if values[0] < values[1]:
        swap(0, 1)
    if values[0] < values[2]:
        swap(0, 2)
    if values[2] > values[1]:
        swap(1, 2)
    cross = rows[0][1] * rows[1][2] - rows[0][2] * rows[1][1]
    if rows[2][0] * cross < 0:
        rows[2] = -rows[2]
    if rows[0][2] < 0:
        rows[0] = -rows[0]
        rows[1] = -rows[1]
    if rows[2][0] < 0:
        rows[2] = -rows[2]
        rows[1] = -rows[1]
    return values, rows, int(np.sum(keep))


if __name__ == "__main__":
    for case in range(3):
        values, rows, k = solve(*dataset(case))
        print(case, k, " ".join(repr(float(v)) for v in values), " ".join(repr(float(v)) for v in rows.ravel()))
