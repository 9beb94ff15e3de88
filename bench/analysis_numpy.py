"""References for bench_analysis, timed in numpy (SciPy is not installed on the bench
machine, so its median filter and spectrogram are stood in for by numpy):

  analysis_numpy.py fft <n>            numpy.fft.fft of n complex values (best of 5)
  analysis_numpy.py median <n> <w>     running median of w points over n values: numpy median
                                       of edge-padded sliding windows, the same work per point
                                       as a sort-based median filter; timed over the first
                                       n/20 points and scaled to n (the cost is linear in n)
  analysis_numpy.py spectrogram <n> <points> <shift>
                                       Hann-windowed segments, rfft, |X|^2 (what
                                       scipy.signal.spectrogram computes), best of 5
Prints seconds=<x>.
"""
import sys
import time

import numpy as np
from numpy.lib.stride_tricks import sliding_window_view


def signal(n):
    t = np.arange(n) / 128.0
    return 20 * np.sin(t / 300) + np.sin(7 * t) + 0.3 * np.cos(50 * t)


def best_of(runs, work):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        work()
        best = min(best, time.perf_counter() - start)
    return best


def fft(n):
    x = signal(n) + 1j * signal(n + 7)[7:]
    np.fft.fft(x)
    return best_of(5, lambda: np.fft.fft(x))


def median(n, w):
    x = signal(n)
    half = w // 2
    part = n // 20
    padded = np.pad(x, (half, w - 1 - half), mode="edge")
    windows = sliding_window_view(padded, w)

    def work():
        for begin in range(0, part, 500):
            np.median(windows[begin : min(begin + 500, part)], axis=1)

    return best_of(1, work) * n / part


def spectrogram(n, points, shift):
    x = signal(n)
    window = np.hanning(points + 1)[:-1]

    def work():
        segments = sliding_window_view(x, points)[::shift]
        segments = (segments - segments.mean(axis=1, keepdims=True)) * window
        return np.abs(np.fft.rfft(segments, axis=1)) ** 2

    return best_of(5, work)


def main(argv):
    kind = argv[1]
    numbers = [int(a) for a in argv[2:]]
    seconds = {"fft": fft, "median": median, "spectrogram": spectrogram}[kind](*numbers)
    print(f"seconds={seconds}")


if __name__ == "__main__":
    main(sys.argv)
