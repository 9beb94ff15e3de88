"""Expected filter outputs for test_analysis, from numpy alone (run once; committed as
filters_expected.txt). The input is the series of filters_test.cpp: 200 values, with the
fill value 1e99 at 17-19, 60-75 and 120.

Running average: numpy nanmean over edge-padded sliding windows (fills as NaN); running
median: numpy nanmedian over the same windows; Gaussian: numpy correlate of a mirror-padded
series ("symmetric" padding) with the mask weights; derivative: numpy diff / diff.
Usage: /usr/bin/python3 filters_oracle.py > ../filters_expected.txt
"""
import warnings

import numpy as np
from numpy.lib.stride_tricks import sliding_window_view

N = 200


def series():
    j = np.arange(N)
    x = 10 * np.sin(0.3 * j) + ((j * 7919) % 101) / 50.0 + np.where(j % 37 == 5, 40.0, 0.0)
    x[17:20] = 1e99
    x[60:76] = 1e99
    x[120] = 1e99
    return x


def times():
    j = np.arange(N)
    return 100.0 + 0.5 * j + 0.01 * (j % 3)


def windows(x, w):
    half = w // 2
    padded = np.pad(x, (half, w - 1 - half), mode="edge")
    return sliding_window_view(padded, w)


def masked(x):
    y = x.copy()
    y[np.abs(y) >= 1e30] = np.nan
    return y


def emit(name, parameter, values):
    print(name, parameter, " ".join(repr(float(v)) for v in values))


def main():
    x = series()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for w in [1, 2, 5, 10, 11, 31, 250]:
            out = np.nanmean(windows(masked(x), w), axis=1)
            emit("boxcar", w, np.where(np.isnan(out), 1e99, out))
        for w in [1, 4, 7, 31, 401]:
            out = np.nanmedian(windows(masked(x), w), axis=1)
            emit("median", w, np.where(np.isnan(out), 1e99, out))
    clean = np.where(np.abs(x) >= 1e30, 3.0, x)
    for points, sigma in [(10, 3.0), (4, 2.5), (7, 1.0), (40, 2.0)]:
        m = int(points * sigma)
        if m % 2 == 0:
            m += 1
        h = (m - 1) // 2
        j = np.arange(m)
        weights = np.exp(-0.5 * ((j - h) / sigma) ** 2) / (np.sqrt(6.28318) * sigma)
        weights[weights < 1e-13] = 0
        padded = np.pad(clean, h, mode="symmetric")
        emit("gauss", f"{points}:{sigma}", np.correlate(padded, weights, mode="valid"))
    t = times()
    emit("derivative", 0, np.concatenate([[0.0], np.diff(clean) / np.diff(t)]))


main()
