"""Expected spectra of the Fourier transform command test (fourier_command_test.cpp), from
numpy (run once; committed as fourier_command_expected.txt).

Series: t = 100 + 0.5 j, y = 2 + sin(0.9 j) + 0.05 j^2, j = 0 .. 11. Each case transforms
records first .. end (end = first + points when below last, else last) with the window
(numpy's hanning x2 for Hanning), divides numpy.fft.fft by N and takes the one-sided outputs.
Usage: /usr/bin/python3 fourier_command_oracle.py > ../fourier_command_expected.txt
"""
import numpy as np


def emit(name, values):
    print(name, " ".join(repr(float(v)) for v in values))


j = np.arange(12)
t = 100 + 0.5 * j
y = 2 + np.sin(0.9 * j) + 0.05 * j**2
# name, first, last, points, hanning, keep phase positive
for name, first, last, points, hanning, positive in [("A", 1, 9, 100, False, False), ("B", 0, 11, 6, True, True)]:
    end = first + points if points < last - first else last
    n = end - first
    half = (n + 1) // 2
    weights = 2 * np.hanning(n) if hanning else np.ones(n)
    spectrum = np.fft.fft(weights * y[first:first + n]) / n
    power = np.abs(spectrum[:half]) ** 2
    amplitude = np.abs(spectrum[:half])
    amplitude[1:] *= 2
    power[1:] *= 2
    if half % 2 == 1 and half > 1:
        amplitude[-1] /= 2
        power[-1] /= 2
    phase = np.degrees(np.angle(spectrum[:half]))
    if positive:
        phase[phase < 0] += 360
    dt = t[first + 1] - t[first]
    emit("frequency:" + name, np.arange(half) / (n * dt))
    emit("amplitude:" + name, amplitude)
    emit("phase:" + name, phase)
    emit("power:" + name, power)
    emit("real:" + name, spectrum.real)
