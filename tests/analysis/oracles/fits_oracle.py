"""Expected polynomial and taper fits for test_analysis, from numpy.polyfit (run once;
committed as fits_expected.txt). The series is the one of fits_test.cpp: 40 records, a fill
value at record 7 (value) and record 23 (time).

Each point takes the polynomial fitted (numpy.polyfit on times shifted to the window's first
valid time) to its window: records 0..w-1 for points 0..w/2, records j..j+w-1 for point
j + w/2, the last w-1 records for the rest.
Usage: /usr/bin/python3 fits_oracle.py > ../fits_expected.txt
"""
import numpy as np

COUNT = 40


def series():
    j = np.arange(COUNT)
    t = 50.0 + 0.5 * j + 0.01 * (j % 4)
    y = 2 - 0.3 * (t - 60) + 0.05 * (t - 60) ** 2 + 0.002 * (t - 60) ** 3 + 0.2 * np.sin(1.7 * j)
    y[7] = 1e99
    t[23] = 1e32
    return t, y


def fit(t, y, begin, end, degree):
    tw, yw = t[begin:end], y[begin:end]
    valid_t = np.abs(tw) < 1e30
    origin = tw[valid_t][0]
    keep = valid_t & (np.abs(yw) < 1e30)
    x = tw[keep] - origin
    coefficients = np.polyfit(x, yw[keep], degree)
    return origin, x[0], x[-1], coefficients


def evaluate(t, r, model):
    origin, low, high, coefficients = model
    x = t[r] - origin
    if abs(t[r]) >= 1e30 or not low <= x <= high:
        return 1e99
    return np.polyval(coefficients, x)


def moving(t, y, w, degree):
    out = np.empty(COUNT)
    if w >= COUNT:
        model = fit(t, y, 0, COUNT, degree)
        return [evaluate(t, r, model) for r in range(COUNT)]
    middle = w // 2
    for r in range(COUNT):
        if r <= middle:
            begin, end = 0, w
        elif r <= COUNT - w + middle:
            begin, end = r - middle, r - middle + w
        else:
            begin, end = COUNT - w + 1, COUNT
        out[r] = evaluate(t, r, fit(t, y, begin, end, degree))
    return out


def emit(name, values):
    print(name, " ".join(repr(float(v)) for v in values))


t, y = series()
for w, degree in [(40, 3), (10, 2), (9, 2), (15, 1), (40, 0)]:
    emit(f"poly:{w}:{degree}", moving(t, y, w, degree))
# Degree 10 over the whole series, on times scaled to 0 .. 1.95 to keep the sums tame.
ts = (t - 50.0) / 10.0
ts[23] = 1e32
emit("poly10", moving(ts, y, 40, 10))

clean = np.where(np.abs(y) >= 1e30, 0.0, y)
for taper in [5, -5, 20]:
    m = abs(taper)
    ends = np.r_[0:m, COUNT - m : COUNT]
    ends = ends[np.abs(y[ends]) < 1e30]
    slope, intercept = np.polyfit(ends.astype(float), y[ends], 1)
    j = np.arange(COUNT)
    weight = np.ones(COUNT)
    weight[:m] = 0.5 + 0.5 * np.cos((m + j[:m]) * np.pi / m)
    weight[COUNT - m :] = 0.5 + 0.5 * np.cos((j[COUNT - m :] - (COUNT - m)) * np.pi / m)
    if taper >= 1:
        weight *= COUNT / (COUNT - taper)
    emit(f"taper:{taper}", (intercept + slope * j) * weight)
