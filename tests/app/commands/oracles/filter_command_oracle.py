"""Expected fields of the filter command test (filter_command_test.cpp), in plain Python
(run once; committed as filter_command_expected.txt).

Series: t = j (1 s step), y = j^2 / 10 + (3 if j == 7 else 0), j = 0 .. 19. A boxcar of n
points averages y[clamp(i - n//2 + l)], l = 0 .. n-1.
Usage: /usr/bin/python3 filter_command_oracle.py > ../filter_command_expected.txt
"""
count = 20
y = [j * j / 10 + (3 if j == 7 else 0) for j in range(count)]


def boxcar(values, n):
    clamp = lambda k: min(max(k, 0), count - 1)
    return [sum(values[clamp(i - n // 2 + l)] for l in range(n)) / n for i in range(count)]


def emit(name, values):
    print(name, " ".join(repr(float(v)) for v in values))


low = boxcar(y, 4)  # 0.25 Hz
emit("lowpass", low)
high = [a - b for a, b in zip(y, low)]
emit("highpass", high)
emit("bandpass", boxcar(high, 2))  # 0.5 Hz
emit("bandstop", [a + b for a, b in zip(boxcar(y, 2), high)])
