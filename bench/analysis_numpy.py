"""References for bench_analysis in numpy and scipy, one process per figure. Every array is
made before timing and each reference runs once untimed (numpy's FFT plan cache warm);
the figure is the median of the timed runs. The caller sets MALLOC_TRIM_THRESHOLD_,
MALLOC_MMAP_THRESHOLD_ and glibc.malloc.hugetlb, as for our side.

  analysis_numpy.py fft <n>                      numpy.fft.fft of n complex values
  analysis_numpy.py spectrogram <n> <points> <shift>
                                                 scipy.signal.spectrogram, rectangular window,
                                                 overlap points - shift, detrend=False
  analysis_numpy.py median <n> <w>               scipy.ndimage.median_filter, mode nearest
  analysis_numpy.py median_pandas <n> <w>        pandas' rolling median, centred, shorter windows
                                                 at the ends: a skip list, O(n log w), faster
                                                 than scipy's from about 100 points (not at 11)
  analysis_numpy.py correlation <n> <shifts> [<upper> <lower> [<series>]]
                                                 Pearson coefficient at every shift of a segment
                                                 of n - shifts points along n, fill-aware, by
                                                 FFTs of the values and validity masks; the
                                                 series usual, or with large values (spike,
                                                 spikes, jump: as bench_analysis makes them)
  analysis_numpy.py polyfit <n> <degree>         numpy.polyfit
  analysis_numpy.py eigh <n>                     covariance of three series, numpy.linalg.eigh
  analysis_numpy.py boxcar <n> <w>               scipy.ndimage.uniform_filter1d, mode nearest
  analysis_numpy.py gaussian <n> <m>             scipy.ndimage.correlate1d with m weights
  analysis_numpy.py derivative <n>               numpy.diff(y) / numpy.diff(t)
  analysis_numpy.py statistics <n>               mean, std, min, max of the usable values
  analysis_numpy.py subtract <n>                 the usable values less their mean
Prints seconds=<x>.
"""
import statistics
import sys
import time

import numpy as np
import scipy.fft
import scipy.ndimage
import scipy.signal


def signal(n, offset=0):
    t = (np.arange(n) + offset) / 128.0
    return 20 * np.sin(t / 300) + np.sin(7 * t) + 0.3 * np.cos(50 * t)


def median_of(runs, work):
    work()
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def fft(n):
    x = signal(n) + 1j * signal(n, 7)
    return median_of(7, lambda: np.fft.fft(x))


def spectrogram(n, points, shift):
    x = signal(n)
    return median_of(3, lambda: scipy.signal.spectrogram(x, fs=128.0, window="boxcar", nperseg=points,
                                                         noverlap=points - shift, detrend=False, mode="psd"))


def median(n, w):
    x = signal(n)
    out = np.empty_like(x)
    start = time.perf_counter()
    scipy.ndimage.median_filter(x, size=w, mode="nearest", output=out)
    return time.perf_counter() - start


def median_pandas(n, w):
    import pandas

    series = pandas.Series(signal(n))
    start = time.perf_counter()
    series.rolling(w, center=True, min_periods=1).median().to_numpy()
    return time.perf_counter() - start


def add_large_values(y, series):
    n = len(y)
    if series == "spike":
        y[n - 4] = 1e6
    elif series == "spikes":
        y[99999::100000] = 1e6
    elif series == "jump":
        tail = y[n - 3000:]
        tail[np.abs(tail) < 1e30] += 1e6


def correlation(n, shifts, upper=0.9, lower=-0.9, series="usual"):
    upper, lower = float(upper), float(lower)
    length = n - shifts
    x = signal(length) * 2 + 1
    y = signal(n, 3)
    x[::97] = 1e32
    y[5::89] = -1e99
    add_large_values(y, series)
    size = scipy.fft.next_fast_len(n, real=True)

    def work():
        mx = (np.abs(x) < 1e30).astype(float)
        my = (np.abs(y) < 1e30).astype(float)
        xc = np.where(mx > 0, x - x[mx > 0].mean(), 0.0)
        yc = np.where(my > 0, y - y[my > 0].mean(), 0.0)
        spectra_x = [np.conj(np.fft.rfft(a, size)) for a in (mx, xc, xc * xc)]
        spectra_y = [np.fft.rfft(b, size) for b in (my, yc, yc * yc)]

        def corr(a, b):
            return np.fft.irfft(spectra_x[a] * spectra_y[b], size)[:shifts]

        pairs = np.round(corr(0, 0))
        sx, sxx, sy, syy, sxy = corr(1, 0), corr(2, 0), corr(0, 1), corr(0, 2), corr(1, 1)
        with np.errstate(divide="ignore", invalid="ignore"):
            vx = sxx - sx * sx / pairs
            vy = syy - sy * sy / pairs
            r = np.clip((sxy - sx * sy / pairs) / np.sqrt(vx * vy), -1, 1)
        out = np.zeros(n)
        kept = np.where((r >= upper) | (r <= lower), r, 0.0)
        out[length // 2 : length // 2 + shifts] = np.where((pairs >= 2) & (vx > 0) & (vy > 0), kept, 1e99)
        return out

    return median_of(3, work)


def polyfit(n, degree):
    t = np.arange(n) / 128.0
    y = signal(n)
    return median_of(5, lambda: np.polyfit(t, y, degree))


def eigh(n):
    b = np.vstack([signal(n), signal(n, 11), signal(n, 29)])

    def work():
        usable = np.all(np.abs(b) < 1e30, axis=0)
        return np.linalg.eigh(np.cov(b[:, usable], bias=True))

    return median_of(5, work)


def boxcar(n, w):
    x = signal(n)
    out = np.empty_like(x)
    return median_of(3, lambda: scipy.ndimage.uniform_filter1d(x, size=w, mode="nearest", output=out))


def gaussian(n, m):
    x = signal(n)
    half = (m - 1) // 2
    weights = np.exp(-0.5 * ((np.arange(m) - half) / 3.0) ** 2)
    out = np.empty_like(x)
    return median_of(3, lambda: scipy.ndimage.correlate1d(x, weights, mode="reflect", output=out))


def derivative(n):
    t = np.arange(n) / 128.0
    y = signal(n)
    return median_of(5, lambda: np.diff(y) / np.diff(t))


def usable_statistics(n):
    x = signal(n)
    x[::1000] = 1e32

    def work():
        v = x[np.abs(x) < 1e30]
        return v.mean(), v.std(), v.min(), v.max()

    return median_of(5, work)


def subtract(n):
    x = signal(n)
    x[::1000] = 1e32

    def work():
        usable = np.abs(x) < 1e30
        return np.where(usable, x - x[usable].mean(), x)

    return median_of(5, work)


def main(argv):
    kinds = {"fft": fft, "spectrogram": spectrogram, "median": median, "median_pandas": median_pandas, "correlation": correlation,
             "polyfit": polyfit, "eigh": eigh, "boxcar": boxcar, "gaussian": gaussian, "derivative": derivative,
             "statistics": usable_statistics, "subtract": subtract}
    arguments = [int(a) if a.lstrip("-").isdigit() else a if a.isalpha() else float(a) for a in argv[2:]]
    print(f"seconds={kinds[argv[1]](*arguments)}")


if __name__ == "__main__":
    main(sys.argv)
