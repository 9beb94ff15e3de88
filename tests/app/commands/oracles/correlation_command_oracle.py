"""Expected auto-correlation of the correlation command test (correlation_command_test.cpp),
from numpy.corrcoef (run once; committed as correlation_command_expected.txt).

Series: t = j, y = sin(0.3 j) + 0.02 j, j = 0 .. 99; the segment is records 20 .. 29
(L = 10); every shift k < 90, kept at k + 5 when r >= 0.9 or r <= -0.9.
Usage: /usr/bin/python3 correlation_command_oracle.py > ../correlation_command_expected.txt
"""
import numpy as np

j = np.arange(100)
y = np.sin(0.3 * j) + 0.02 * j
segment = y[20:30]
out = np.zeros(100)
for k in range(0, 90):
    r = np.corrcoef(segment, y[k:k + 10])[0, 1]
    if r >= 0.9 or r <= -0.9:
        out[k + 5] = r
print("auto", " ".join(repr(float(v)) for v in out))
