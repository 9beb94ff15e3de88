/*
 * Finds the principal axes of three-component records. MinimumVariance averages the usable
 * records, forms their covariance in a second pass, and has TridiagonalizeHouseholder and then
 * TridiagonalQL diagonalise it in place. The QL step must receive the matrix the reduction left
 * behind, because its rotations are multiplied onto that transformation. The eigenvectors then go
 * from columns to rows, are sorted with their eigenvalues and get their signs fixed.
 */
#include "analysis/min_variance.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "analysis/fill_values.h"

namespace tavlin {

// Factors out the larger magnitude so that only a ratio of at most 1 is squared. For 3 and 4 the
// ratio is 0.75, the root of 1.5625 is 1.25, and 4 * 1.25 gives 5.
double Hypotenuse(double a, double b) {
  const double x = std::abs(a), y = std::abs(b);
  if (x > y) return x * std::sqrt(1.0 + (y / x) * (y / x));
  return y == 0.0 ? 0.0 : y * std::sqrt(1.0 + (x / y) * (x / y));
}

void TridiagonalizeHouseholder(Matrix3& a, int n, double d[3], double e[3]) {
  for (int i = n - 1; i > 0; --i) {
    const int l = i - 1;
    double h = 0.0;
    if (l > 0) {
      double scale = 0.0;
      for (int k = 0; k <= l; ++k) scale += std::abs(a[i][k]);
      // The row is already zero here, so no reflection is needed; h stays 0 and tells the second
      // loop to skip this row.
      if (scale == 0.0) {
        e[i] = a[i][l];
      } else {
        for (int k = 0; k <= l; ++k) {
          a[i][k] /= scale;
          h += a[i][k] * a[i][k];
        }
        double f = a[i][l];
        // g takes the sign opposite to f, so f - g adds magnitudes and loses no digits.
        double g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
        e[i] = scale * g;
        // h becomes half the squared length of the reflection vector. A row (3, 4) is scaled by 7
        // to h = 25/49 and g = -5/7, so e[i] = -5 and h = 45/49.
        h -= f * g;
        a[i][l] = f - g;
        f = 0.0;
        for (int j = 0; j <= l; ++j) {
          // The vector divided by h is kept in column i for the accumulation below, while row i
          // keeps the vector itself.
          a[j][i] = a[i][j] / h;
          g = 0.0;
          // Only the lower triangle is kept up to date, so elements right of the diagonal are read
          // from their mirror places.
          for (int k = 0; k <= j; ++k) g += a[j][k] * a[i][k];
          for (int k = j + 1; k <= l; ++k) g += a[k][j] * a[i][k];
          e[j] = g / h;
          f += e[j] * a[i][j];
        }
        const double hh = f / (h + h);
        for (int j = 0; j <= l; ++j) {
          f = a[i][j];
          e[j] = g = e[j] - hh * f;
          for (int k = 0; k <= j; ++k) a[j][k] -= (f * e[k] + g * a[i][k]);
        }
      }
    } else {
      e[i] = a[i][l];
    }
    d[i] = h;
  }
  d[0] = 0.0;
  e[0] = 0.0;
  // Builds the transformation from the top left outwards. d[i] still holds h at this point; it is
  // replaced by the diagonal element only after its reflection has been applied.
  for (int i = 0; i < n; ++i) {
    const int l = i - 1;
    if (d[i] != 0.0) {
      for (int j = 0; j <= l; ++j) {
        double g = 0.0;
        for (int k = 0; k <= l; ++k) g += a[i][k] * a[k][j];
        for (int k = 0; k <= l; ++k) a[k][j] -= g * a[k][i];
      }
    }
    d[i] = a[i][i];
    a[i][i] = 1.0;
    for (int j = 0; j <= l; ++j) a[j][i] = a[i][j] = 0.0;
  }
}

bool TridiagonalQL(double d[3], double e[3], int n, Matrix3& z) {
  // Moves the sub-diagonal down one place, so that e[i] couples d[i] and d[i + 1].
  for (int i = 1; i < n; ++i) e[i - 1] = e[i];
  e[n - 1] = 0.0;
  for (int l = 0; l < n; ++l) {
    int iterations = 0;
    int m = l;
    do {
      for (m = l; m < n - 1; ++m) {
        const double dd = std::abs(d[m]) + std::abs(d[m + 1]);
        // An element too small to change the sum of its diagonal neighbours counts as zero and
        // splits the matrix there.
        if (std::abs(e[m]) + dd == dd) break;
      }
      if (m == l) break;
      // Thirty sweeps may run for one eigenvalue; needing another one fails.
      if (iterations++ == kMaxQlIterations) {
        std::fputs("too many iteratinos", stdout);
        return false;
      }
      double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
      double r = Hypotenuse(g, 1.0);
      // The root takes the sign of g, so the denominator cannot cancel to zero.
      g = d[m] - d[l] + e[l] / (g + (g >= 0.0 ? std::abs(r) : -std::abs(r)));
      double s = 1.0, c = 1.0, p = 0.0;
      int i = m - 1;
      for (; i >= l; --i) {
        double f = s * e[i];
        const double b = c * e[i];
        e[i + 1] = (r = Hypotenuse(f, g));
        // A vanished rotation splits the matrix early: the pending shift p is taken back and the
        // search for a split starts again.
        if (r == 0.0) {
          d[i + 1] -= p;
          e[m] = 0.0;
          break;
        }
        s = f / r;
        c = g / r;
        g = d[i + 1] - p;
        r = (d[i] - g) * s + 2.0 * c * b;
        d[i + 1] = g + (p = s * r);
        g = c * r - b;
        // Applies the same rotation to columns i and i + 1 of z, which keeps each eigenvector in
        // the column of its eigenvalue.
        for (int k = 0; k < n; ++k) {
          f = z[k][i + 1];
          z[k][i + 1] = s * z[k][i] + c * f;
          z[k][i] = c * z[k][i] - s * f;
        }
      }
      if (r == 0.0 && i >= l) continue;
      d[l] -= p;
      e[l] = g;
      e[m] = 0.0;
    } while (m != l);
  }
  return true;
}

MinimumVarianceResult MinimumVariance(const double* x, const double* y, const double* z, int64_t count) {
  MinimumVarianceResult result;
  const double* components[3] = {x, y, z};
  double mean[3] = {0, 0, 0};
  int64_t k = 0;
  const auto usable = [&](int64_t r) { return IsUsable(x[r]) && IsUsable(y[r]) && IsUsable(z[r]); };
  for (int64_t r = 0; r < count; ++r) {
    if (!usable(r)) continue;
    ++k;
    for (int c = 0; c < 3; ++c) mean[c] += components[c][r];
  }
  result.records = k;
  // The status is still NoData here. A single usable record does go on: its covariance is zero,
  // and the result is Solved with the identity matrix and zero eigenvalues.
  if (k == 0) return result;
  for (double& m : mean) m /= static_cast<double>(k);
  // Population covariance about the means (two passes: no cancellation of large means).
  Matrix3 covariance{};
  for (int64_t r = 0; r < count; ++r) {
    if (!usable(r)) continue;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j <= i; ++j) covariance[i][j] += (components[i][r] - mean[i]) * (components[j][r] - mean[j]);
    }
  }
  for (int i = 0; i < 3; ++i) {
    // Divides the lower element first, then copies the quotient to its mirror.
    for (int j = 0; j <= i; ++j) covariance[j][i] = covariance[i][j] /= static_cast<double>(k);
  }
  double d[3], e[3];
  TridiagonalizeHouseholder(covariance, 3, d, e);
  if (!TridiagonalQL(d, e, 3, covariance)) {
    result.status = MinimumVarianceStatus::NotConverged;
    return result;
  }
  Matrix3 rows{};
  std::array<double, 3> values{d[0], d[1], d[2]};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) rows[i][j] = covariance[j][i];
  }
  const auto order = [&](int a, int b) {
    std::swap(values[a], values[b]);
    std::swap(rows[a], rows[b]);
  };
  // Three exchanges sort any order: 1, 3, 2 becomes 3, 1, 2 and then 3, 2, 1. Rows move with their
  // values.
  if (values[0] < values[1]) order(0, 1);
  if (values[0] < values[2]) order(0, 2);
  if (values[2] > values[1]) order(1, 2);
  const auto negate = [&](int row) {
    for (double& v : rows[row]) v = -v;
  };
  // First component of l x m. The rows are orthonormal, so n is plus or minus that product, and
  // opposite signs here mean n must be turned round.
  const double crossFirst = rows[0][1] * rows[1][2] - rows[0][2] * rows[1][1];
  if (rows[2][0] * crossFirst < 0) negate(2);
  // From here rows are negated in pairs, which leaves the handedness unchanged. This pair makes
  // the third component of l non-negative.
  if (rows[0][2] < 0) {
    negate(0);
    negate(1);
  }
  // Makes the first component of n non-negative; m turns with it, so the choice made for l stands.
  if (rows[2][0] < 0) {
    negate(2);
    negate(1);
  }
  result.status = MinimumVarianceStatus::Solved;
  result.matrix = rows;
  result.values = values;
  return result;
}

}  // namespace tavlin
