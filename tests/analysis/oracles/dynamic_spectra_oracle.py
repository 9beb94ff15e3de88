"""Expected dynamic spectra and wave quantities for test_analysis, from numpy.fft and
numpy.linalg.eigh (run once; committed as dynamic_spectra_expected.txt). The series are
those of dynamic_spectra_test.cpp. Rows past the data are 1e99.
Usage: /usr/bin/python3 dynamic_spectra_oracle.py > ../dynamic_spectra_expected.txt
"""
import numpy as np

from min_variance_oracle import solve

RECORDS = 60


def series():
    j = np.arange(RECORDS, dtype=float)
    t = 500.0 + 0.125 * j
    y = 2 + np.sin(0.9 * j) + 0.5 * np.cos(2.3 * j) + 0.05 * (j % 7)
    bx = np.sin(0.8 * j) + 0.1 * np.cos(0.3 * j)
    by = np.cos(0.8 * j) * 0.6 + 0.05 * (j % 5)
    bz = 0.2 * np.sin(0.8 * j + 0.4) + 0.03 * np.cos(1.9 * j)
    return t, y, bx, by, bz


def emit(name, values):
    print(name, " ".join(repr(float(v)) for v in np.ravel(values)))


def swap_halves(v):
    v = v.copy()
    n = len(v)
    h, o = n // 2, n % 2
    for i in range(h):
        v[i], v[i + h + o] = v[i + h + o], v[i]
    if o:
        v[h] = (abs(v[h + 1]) + abs(v[h - 1])) * 0.5
    return v


t, y, bx, by, bz = series()
for start, n, shift, segments in [(3, 8, 5, 11), (0, 6, 4, 5)]:
    h = n // 2
    dt = t[start + 1] - t[start]
    power = np.full((segments, h), 1e99)
    amplitude = np.full((segments, h), 1e99)
    phase = np.full((segments, h), 1e99)
    density = np.full((segments, h), 1e99)
    times = np.full(segments, 1e99)
    for s in range(segments):
        p = start + s * shift
        if p + n > RECORDS:
            continue
        times[s] = t[p + h]
        spectrum = np.fft.fft(y[p : p + n])[:h] / n
        w = np.where(np.arange(h) == 0, 1.0, 2.0)
        power[s] = w * np.abs(spectrum) ** 2
        amplitude[s] = w * np.abs(spectrum)
        if h % 2 == 1:
            power[s, -1] /= 2
            amplitude[s, -1] /= 2
        phase[s] = np.degrees(np.angle(spectrum))
        density[s] = np.abs(spectrum) ** 2 * dt / (t[40] - t[start])
    case = f"{start}:{n}:{shift}:{segments}"
    emit("times:" + case, times)
    emit("frequencies:" + case, np.arange(h) / (n * dt))
    emit("power:" + case, power)
    emit("amplitude:" + case, amplitude)
    emit("phase:" + case, phase)
    emit("density:" + case, density)

start, n, shift, segments = 2, 16, 8, 7
h = n // 2
polarization = np.full((segments, h), 1e99)
coherence = np.full((segments, h), 1e99)
ellipticity = np.full((segments, h), 1e99)
for s in range(segments):
    p = start + s * shift
    if p + n > RECORDS:
        continue
    parts = [swap_halves((np.fft.fft(c[p : p + n]) / n).real) for c in (bx, by, bz)]
    values, rows, k = solve(*parts)
    stacked = np.vstack(parts)
    r1 = rows[0] @ stacked
    r2 = rows[1] @ stacked
    polarization[s] = r1[:h]
    coherence[s] = r2[:h]
    high = np.maximum(np.abs(r1), np.abs(r2))[:h]
    low = np.minimum(np.abs(r1), np.abs(r2))[:h]
    ellipticity[s] = np.where(high > 0, (high - low) / np.where(high > 0, high, 1), 0)
emit("polarization", polarization)
emit("coherence", coherence)
emit("ellipticity", ellipticity)
