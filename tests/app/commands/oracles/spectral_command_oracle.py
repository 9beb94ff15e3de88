"""Expected frequency track of a chirp's dynamic spectrum for test_analysis, from numpy.fft
(run once; committed as spectral_command_expected.txt). The chirp is that of
spectral_command_test.cpp: 1024 records one second apart, frequency rising linearly from
0.05 Hz to 0.40 Hz; segments of 64 points, 32 apart; the peak is the largest one-sided
amplitude above the zero frequency.
Usage: /usr/bin/python3 spectral_command_oracle.py > ../spectral_command_expected.txt
"""
import numpy as np

RECORDS, POINTS, SHIFT = 1024, 64, 32
F0, F1 = 0.05, 0.40


def chirp():
    j = np.arange(RECORDS, dtype=float)
    rate = (F1 - F0) / RECORDS
    return 1000.0 + j, np.sin(2 * np.pi * (F0 * j + 0.5 * rate * j * j))


def main():
    t, y = chirp()
    segments = (RECORDS - 1 - POINTS) // SHIFT  # the range runs over records 0 .. RECORDS - 1
    h = POINTS // 2
    peaks, times = [], []
    for s in range(segments):
        p = s * SHIFT
        spectrum = np.fft.fft(y[p:p + POINTS]) / POINTS
        amplitude = np.abs(spectrum[:h]) * np.where(np.arange(h) == 0, 1.0, 2.0)
        peaks.append(1 + int(np.argmax(amplitude[1:])))
        times.append(t[p + h])
    print("peak_bins", " ".join(str(k) for k in peaks))
    print("segment_times", " ".join(repr(float(v)) for v in times))
    print("frequencies", " ".join(repr(float(k / POINTS)) for k in range(h)))


if __name__ == "__main__":
    main()
