"""Expected windows and Fourier outputs for test_analysis, from numpy (run once; committed as
spectra_expected.txt).

Windows: numpy's bartlett, blackman, hamming and hanning divided by their mean coefficients
(x2, /0.42, /0.54, x2). Spectra: numpy.fft.fft of the windowed series divided by N, then the
one-sided quantities. The series is the one of spectra_test.cpp.
Usage: /usr/bin/python3 spectra_oracle.py > ../spectra_expected.txt
"""
import numpy as np


def emit(name, values):
    print(name, " ".join(repr(float(v)) for v in values))


for n in [2, 7, 16]:
    emit(f"window1:{n}", 2 * np.bartlett(n))
    emit(f"window2:{n}", np.blackman(n) / 0.42)
    emit(f"window3:{n}", np.hamming(n) / 0.54)
    emit(f"window4:{n}", 2 * np.hanning(n))

records = 40
t = 1000.0 + 0.25 * np.arange(records)
y = 3 + np.cos(0.7 * np.arange(records)) + 0.1 * (np.arange(records) % 5)
# (first, last, points, step, window)
for first, last, points, step, window in [(2, 20, 6, 1, 0), (0, 39, 100, 2, 3), (5, 13, 8, 1, 4)]:
    end = first + points if points < last - first else last
    n = max((end - first) // step, 1)
    half = max((n + 1) // 2, 1)
    dt = t[first + step] - t[first]
    fn = 1 / (2 * dt)
    weights = {0: np.ones(n), 3: np.hamming(n) / 0.54, 4: 2 * np.hanning(n)}[window]
    spectrum = np.fft.fft(weights * y[first : first + n * step : step]) / n
    power = np.abs(spectrum[:half]) ** 2
    amplitude = np.abs(spectrum[:half]) * np.where(np.arange(half) == 0, 1, 2)
    one_sided_power = power * np.where(np.arange(half) == 0, 1, 2)
    if half % 2 == 1:
        amplitude[-1] /= 2
        one_sided_power[-1] /= 2
    case = f"{first}:{last}:{points}:{step}:{window}"
    emit("frequency:" + case, np.arange(half) * 2 * fn / n)
    emit("real:" + case, spectrum.real)
    emit("imaginary:" + case, spectrum.imag)
    emit("amplitude:" + case, amplitude)
    emit("power:" + case, one_sided_power)
    emit("density:" + case, power * dt / (t[end] - t[first]))
    emit("amplitudedensity:" + case, np.sqrt(power / fn))
    emit("phase:" + case, np.degrees(np.angle(spectrum[:half])))
