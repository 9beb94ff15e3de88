"""The reference for bench_calculator: numpy's sqrt(bx**2 + by**2 + bz**2) on the same values.

Usage: calculator_numpy.py <file of 3 x N little-endian doubles: bx, then by, then bz>
Prints seconds=<best of five> for the expression alone (loading the file is not timed).
"""
import sys
import time

import numpy as np


def main(path):
    values = np.fromfile(path, dtype="<f8")
    bx, by, bz = np.split(values, 3)
    best = float("inf")
    for _ in range(5):
        start = time.perf_counter()
        bmag = np.sqrt(bx**2 + by**2 + bz**2)
        best = min(best, time.perf_counter() - start)
    assert bmag.shape == bx.shape
    print(f"seconds={best}")


if __name__ == "__main__":
    main(sys.argv[1])
