// Minimum-variance analysis against numpy.linalg.eigh (tests/analysis/oracles/
// min_variance_oracle.py, committed as min_variance_expected.txt), the fill rule, ordering,
// signs and the iteration bound.
#include "analysis/min_variance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// Checks MinimumVariance against a table of expected results, and its helpers TridiagonalQL and
// Hypotenuse on edge cases. Synthetic series go in as three parallel component arrays; a status, a
// record count, eigenvalues and a matrix whose rows are the matching directions come back. The
// status is asserted before any number is read. The tests share no state, so they can run in any
// order.
struct Data {
  std::vector<double> x, y, z;
};

Data Dataset(int which) {
  Data d;
  for (int i = 0; i < 300; ++i) {
    const double j = i;
    if (which == 0) {
      d.x.push_back(5 * std::sin(0.05 * j) + 0.3 * std::cos(0.7 * j));
      d.y.push_back(2 * std::cos(0.05 * j) + 0.1 * std::sin(1.3 * j));
      d.z.push_back(0.4 * std::sin(0.05 * j + 1) + 0.05 * std::cos(2.1 * j) + 30);
    } else if (which == 1) {
      d.x.push_back(-3 * std::cos(0.11 * j) + 0.02 * std::sin(0.9 * j) + 10);
      d.y.push_back(1.5 * std::sin(0.11 * j) - 0.7 * std::cos(0.11 * j));
      d.z.push_back(0.9 * std::cos(0.11 * j) + 0.3 * std::sin(0.31 * j) - 4);
    } else {
      d.x.push_back(1e5 + std::sin(0.2 * j));
      d.y.push_back(-2e5 + 0.5 * std::sin(0.2 * j + 0.5));
      d.z.push_back(3e5 + 0.25 * std::cos(0.37 * j));
    }
  }
  // One bad value per component, each in a different record: a large fill, a NaN and a negative
  // fill, so a check of one component or of positive values alone would not catch them.
  d.x[10] = 1e99;
  d.y[20] = std::numeric_limits<double>::quiet_NaN();
  d.z[30] = -1e32;
  return d;
}

TEST(MinimumVarianceTest, MatchesNumpyEighWithOrderAndSigns) {
  std::ifstream file(test::SourcePath("tests/analysis/min_variance_expected.txt"));
  std::string line;
  int cases = 0;
  // Each line holds the dataset number, the record count, three eigenvalues, then nine matrix
  // elements row by row.
  while (std::getline(file, line)) {
    std::istringstream in(line);
    int which = 0;
    int64_t records = 0;
    in >> which >> records;
    SCOPED_TRACE(which);
    const Data d = Dataset(which);
    const MinimumVarianceResult result = MinimumVariance(d.x.data(), d.y.data(), d.z.data(), 300);
    ASSERT_EQ(result.status, MinimumVarianceStatus::Solved);
    EXPECT_EQ(result.records, records);
    const double scale = 1e-12 * std::max(1.0, result.values[0]);
    for (int i = 0; i < 3; ++i) {
      double expected = 0;
      in >> expected;
      // Dataset 2 varies by about 1 around offsets up to 3e5, where neighbouring doubles lie about
      // 6e-11 apart, hence its looser bound.
      EXPECT_NEAR(result.values[i], expected, which == 2 ? 1e-9 : scale);
    }
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        double expected = 0;
        in >> expected;
        EXPECT_NEAR(result.matrix[i][j], expected, which == 2 ? 1e-7 : 1e-9) << i << "," << j;
      }
    }
    ++cases;
  }
  // An unopened or empty file would skip the loop, and only this count would fail.
  EXPECT_EQ(cases, 3);
}

TEST(MinimumVarianceTest, DataAlongOneDirection) {
  // Along (1, -2, 2) / 3: lambda_l > 0, the others 0, l along it with a third component >= 0.
  std::vector<double> x, y, z;
  for (int i = 0; i < 50; ++i) {
    const double s = std::sin(0.3 * i) * 3;
    x.push_back(s / 3);
    y.push_back(-2 * s / 3);
    z.push_back(2 * s / 3);
  }
  const MinimumVarianceResult result = MinimumVariance(x.data(), y.data(), z.data(), 50);
  ASSERT_EQ(result.status, MinimumVarianceStatus::Solved);
  EXPECT_GT(result.values[0], 1.0);
  EXPECT_NEAR(result.values[1], 0.0, 1e-14);
  EXPECT_NEAR(result.values[2], 0.0, 1e-14);
  EXPECT_NEAR(result.matrix[0][0], 1.0 / 3, 1e-12);
  EXPECT_NEAR(result.matrix[0][1], -2.0 / 3, 1e-12);
  EXPECT_NEAR(result.matrix[0][2], 2.0 / 3, 1e-12);
  // The two smallest eigenvalues coincide at 0, so this row's direction is not unique and only its
  // sign is checked.
  EXPECT_GE(result.matrix[2][0], 0.0);
}

TEST(MinimumVarianceTest, NoDataAndNonFiniteInput) {
  const double fill[] = {1e99, 1e99};
  const double ok[] = {1, 2};
  // Only x is fill, yet no record is left.
  EXPECT_EQ(MinimumVariance(fill, ok, ok, 2).status, MinimumVarianceStatus::NoData);
  EXPECT_EQ(MinimumVariance(ok, ok, ok, 0).status, MinimumVarianceStatus::NoData);
  // The QL iteration is bounded: a tridiagonal with NaN cannot converge and says so.
  double d[3] = {1, std::numeric_limits<double>::quiet_NaN(), 2};
  double e[3] = {0, 1, 1};
  Matrix3 z{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  testing::internal::CaptureStdout();
  EXPECT_FALSE(TridiagonalQL(d, e, 3, z));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "too many iteratinos");
}

TEST(MinimumVarianceTest, Hypotenuse) {
  EXPECT_EQ(Hypotenuse(0, 0), 0.0);
  EXPECT_EQ(Hypotenuse(3, -4), 5.0);
  // Squaring 3e300 directly would overflow a double; the tolerance is 2e-15 of the result.
  EXPECT_NEAR(Hypotenuse(3e300, 4e300), 5e300, 1e286);
}

}  // namespace
}  // namespace tavlin
