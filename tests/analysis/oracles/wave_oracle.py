"""Expected wave quantities for test_analysis, from the textbook spectral-matrix definitions
in numpy (run once; committed as wave_oracle_expected.txt). The series are those of
wave_oracle_test.cpp.

Per segment of n points: each component's transform (numpy.fft.fft / n), bins k < n / 2;
the spectral matrix S = B B* of each bin, summed over `average` bins around it (bins
k - average // 2 ... k - average // 2 + average - 1, clipped to 1 ... n / 2 - 1; the mean,
bin 0, alone); rotated into the frame of the eigenvectors of Re S (numpy.linalg.eigh),
J = R^T S R on the two largest directions:
  polarisation  sqrt(1 - 4 det J / (tr J)^2)
  coherence     |J12| / sqrt(J11 J22)
  ellipticity   (sqrt(J11) - sqrt(J22)) / sqrt(J11)
A second eigenvalue of Re S at the level of rounding (J22 <= 1e-12 J11: a single bin, a
linear wave) is taken as 0; coherence is then 0 rather than 0 / 0.
A segment holding a fill value (magnitude >= 1e30) or past the data is a row of 1e99.
Usage: /usr/bin/python3 wave_oracle.py > ../wave_oracle_expected.txt
"""
import numpy as np


def bin_window(k, h, average):
    if k == 0:
        return 0, 1
    first = k - average // 2
    return max(first, 1), min(first + average, h)


def bin_quantities(s):
    values, vectors = np.linalg.eigh(s.real)
    order = np.argsort(values)[::-1]
    rotation = vectors[:, order]
    j = rotation.T @ s @ rotation
    j11, j22, j12 = j[0, 0].real, j[1, 1].real, j[0, 1]
    if j22 <= 1e-12 * j11:
        j22 = 0.0
    trace = j11 + j22
    determinant = j11 * j22 - abs(j12) ** 2
    polarisation = np.sqrt(1 - 4 * determinant / trace**2)
    coherence = abs(j12) / np.sqrt(j11 * j22) if j22 > 0 else 0.0
    ellipticity = (np.sqrt(j11) - np.sqrt(j22)) / np.sqrt(j11)
    return polarisation, coherence, ellipticity


def wave_quantities(bx, by, bz, start, n, shift, segments, average=3):
    """Rows (segments x n // 2) of polarisation, coherence and ellipticity."""
    h = n // 2
    out = np.full((3, segments, h), 1e99)
    for s in range(segments):
        p = start + s * shift
        if p + n > len(bx):
            continue
        parts = np.vstack([c[p : p + n] for c in (bx, by, bz)])
        if not np.all(np.isfinite(parts) & (np.abs(parts) < 1e30)):
            continue
        spectra = np.fft.fft(parts, axis=1)[:, :h] / n
        matrices = np.einsum("ik,jk->kij", spectra, spectra.conj())
        for k in range(h):
            first, end = bin_window(k, h, average)
            out[:, s, k] = bin_quantities(matrices[first:end].sum(axis=0))
    return out


def emit(name, values):
    print(name, " ".join(repr(float(v)) for v in np.ravel(values)))


def lcg_noise(count, seed):
    """Uniform values in [-0.5, 0.5) from the 32-bit generator x -> 1664525 x + 1013904223."""
    values = np.empty(count)
    state = seed
    for i in range(count):
        state = (1664525 * state + 1013904223) % 2**32
        values[i] = state / 2**32 - 0.5
    return values


def tone(i, n, bin_, phase=0.0):
    return np.cos(2 * np.pi * bin_ * i / n + phase)


def known_waves():
    """Single segments of 128 points: a circular, a linear and an elliptical wave."""
    n = 128
    i = np.arange(n + 1, dtype=float)
    u = np.array([2.0, -1.0, 2.0]) / 3  # a tilted plane: u, v orthonormal
    v = np.array([1.0, 2.0, 0.0]) / np.sqrt(5)
    cases = {
        "circular": (tone(i, n, 8), tone(i, n, 8, -np.pi / 2), 0.2 * tone(i, n, 20), 8),
        "linear": tuple(c * tone(i, n, 12, 0.3) for c in u) + (12,),
        "elliptical": tuple(
            1.0 * u[c] * tone(i, n, 10) + 0.4 * v[c] * tone(i, n, 10, -np.pi / 2) for c in range(3)
        )
        + (10,),
    }
    for name, (bx, by, bz, bin_) in cases.items():
        p, c, e = wave_quantities(bx, by, bz, 0, n, 1, 1)[:, 0, bin_]
        emit(name, [bin_, p, c, e])


def noise():
    """Independent noise on three axes, 6 segments of 256 points 64 apart, 15 bins summed;
    a fill value in By at record 300 (segments 1 to 4)."""
    records = 600
    values = lcg_noise(3 * records, 12345)
    bx, by, bz = values[0::3].copy(), values[1::3].copy(), values[2::3].copy()
    by[300] = 1e32
    p, c, e = wave_quantities(bx, by, bz, 0, 256, 64, 6, 15)
    emit("noise_polarization", p)
    emit("noise_coherence", c)
    emit("noise_ellipticity", e)


if __name__ == "__main__":
    known_waves()
    noise()
