"""Expected statistics, sliding correlations and hodogram quantities for test_analysis,
from numpy (mean, std, min, max, corrcoef, arctan2, hypot, cumsum); run once, committed as
statistics_expected.txt. The series are those of statistics_test.cpp.
Usage: /usr/bin/python3 statistics_oracle.py > ../statistics_expected.txt
"""
import numpy as np

COUNT = 120


def series():
    j = np.arange(COUNT, dtype=float)
    a = np.sin(0.21 * j) * 4 + 0.5 * np.cos(1.3 * j) + 7
    b = np.sin(0.21 * (j - 9)) * 2 - 0.4 * np.sin(0.77 * j)
    a[15] = 1e99
    b[50] = -1e32
    return a, b


def emit(name, values):
    print(name, " ".join(repr(float(v)) for v in values))


a, b = series()
valid = a[np.abs(a) < 1e30]
emit("stats", [len(valid), valid.mean(), valid.std(), valid.min(), valid.max()])

for first, length, step, upper, lower, source_name, other_name in [
    (30, 20, 1, 0.9, -0.9, "a", "b"),
    (30, 20, 3, 0.5, -0.5, "a", "a"),
    (0, 11, 1, -2, 2, "b", "a"),
]:
    source = {"a": a, "b": b}[source_name]
    other = {"a": a, "b": b}[other_name]
    out = np.zeros(COUNT)
    for k in range(0, COUNT - length, step):
        x = source[first : first + length]
        y = other[k : k + length]
        keep = (np.abs(x) < 1e30) & (np.abs(y) < 1e30)
        r = np.corrcoef(x[keep], y[keep])[0, 1]
        if r >= upper or r <= lower:
            out[k + length // 2] = r
    emit(f"correlation:{first}:{length}:{step}:{upper}:{lower}:{source_name}:{other_name}", out)

x = np.cos(0.1 * np.arange(COUNT)) * (1 + 0.01 * np.arange(COUNT))
y = np.sin(0.1 * np.arange(COUNT)) * 2
a1 = np.arctan2(x, y)
a2 = np.arctan2(np.r_[x[1:], x[-1]], np.r_[y[1:], y[-1]])
r1 = np.hypot(x, y)
r2 = np.r_[r1[1:], r1[-1]]
emit("area", np.cumsum(0.5 * (r1 + r2) * (a2 - a1)))
emit("magnitude", r1)
