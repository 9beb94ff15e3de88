"""Expected dynamic spectra and wave quantities for test_analysis, from numpy.fft and, for
the wave quantities, the spectral-matrix definitions of wave_oracle.py (run once; committed
as dynamic_spectra_expected.txt). The series are those of dynamic_spectra_test.cpp. Rows
past the data are 1e99.
Usage: /usr/bin/python3 dynamic_spectra_oracle.py > ../dynamic_spectra_expected.txt
"""
import numpy as np

from wave_oracle import wave_quantities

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

polarization, coherence, ellipticity = wave_quantities(bx, by, bz, 2, 16, 8, 7)
emit("polarization", polarization)
emit("coherence", coherence)
emit("ellipticity", ellipticity)
