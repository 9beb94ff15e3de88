"""Expected discrete Fourier transforms for test_analysis, from numpy.fft (run once; the
output is committed as fft_expected.txt, the tests do not need numpy).

Input of every case: x[j] = Signal(j) + i Signal(j + 7919), with the integer generator below
(exactly reproducible in C++). Small lengths: the whole transform. Large lengths: 12 chosen
bins and the sum of |X|^2.
Usage: /usr/bin/python3 fft_oracle.py > fft_expected.txt
"""
import numpy as np


def signal(j):
    return ((j * 2654435761 + 12345) % 1000003) / 1000003.0 - 0.5


def case(n):
    j = np.arange(n, dtype=np.int64)
    x = signal(j) + 1j * signal(j + 7919)
    return np.fft.fft(x)


SMALL = [1, 2, 3, 4, 5, 6, 7, 8, 12, 24, 32, 48, 97, 100]
# Long lengths of factors 2, 3 and 5 run in four steps: among them splits into rows and
# columns that are not whole batches (3^9 = 81 x 243, 5^7 = 125 x 625) and the shortest (8192).
LARGE = [2310, 3 * 4096, 127 * 131, 2**22, 999983, 3 * 2**18, 1000000, 8192, 3**9, 5**7, 2**21]

for n in SMALL:
    spectrum = case(n)
    print(f"full {n}")
    for value in spectrum:
        print(f"{value.real!r} {value.imag!r}")
for n in LARGE:
    spectrum = case(n)
    bins = [0, 1, 2, 3, n // 7, n // 3, n // 2, n // 2 + 1, n - 3, n - 2, n - 1, (n * 5) // 11]
    print(f"bins {n} {float(np.sum(np.abs(spectrum) ** 2))!r}")
    for k in bins:
        print(f"{k} {spectrum[k].real!r} {spectrum[k].imag!r}")
