#pragma once
// Minimum-variance analysis of a three-component vector: the eigenvectors of the covariance
// matrix ordered by decreasing eigenvalue (l, m, n; n the normal), with fixed signs.
#include <array>
#include <cstdint>

namespace tavlin {

using Matrix3 = std::array<std::array<double, 3>, 3>;

// sqrt(a^2 + b^2) without overflow; 0 when both are 0.
double Hypotenuse(double a, double b);

// Householder reduction of the symmetric matrix a (order n <= 3) to tridiagonal form
// (diagonal d, sub-diagonal e), a replaced by the accumulated transformation.
void TridiagonalizeHouseholder(Matrix3& a, int n, double d[3], double e[3]);

// Implicit-shift QL on the tridiagonal (d, e): eigenvalues into d, eigenvectors into the
// columns of z. At most kMaxQlIterations per eigenvalue; false when that is not enough.
inline constexpr int kMaxQlIterations = 30;
bool TridiagonalQL(double d[3], double e[3], int n, Matrix3& z);

enum class MinimumVarianceStatus { Solved, NoData, NotConverged };

struct MinimumVarianceResult {
  MinimumVarianceStatus status = MinimumVarianceStatus::NoData;
  Matrix3 matrix{};                // rows l, m, n
  std::array<double, 3> values{};  // eigenvalues, largest first
  int64_t records = 0;             // records that took part
};

// Records whose three values are all usable (finite, magnitude below 1e30) take part; the
// population covariance of those is diagonalised. Ordering and sign rules: see
// docs/minimum-variance.md.
MinimumVarianceResult MinimumVariance(const double* x, const double* y, const double* z, int64_t count);

}  // namespace tavlin
