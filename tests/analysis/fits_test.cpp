// Polynomial and taper fits against numpy.polyfit (tests/analysis/oracles/fits_oracle.py,
// committed as fits_expected.txt), the window placement and the refusals.
#include "analysis/fits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/progress.h"
#include "platform/try_allocate.h"
#include "tests/analysis/expected_values.h"

namespace tavlin {
namespace {

constexpr int kCount = 40;

NullProgress progress;

struct Series {
  std::vector<double> t = std::vector<double>(kCount), y = std::vector<double>(kCount);
  Series() {
    for (int j = 0; j < kCount; ++j) {
      t[j] = 50.0 + 0.5 * j + 0.01 * (j % 4);
      const double d = t[j] - 60;
      y[j] = 2 - 0.3 * d + 0.05 * d * d + 0.002 * d * d * d + 0.2 * std::sin(1.7 * j);
    }
    y[7] = 1e99;
    t[23] = 1e32;
  }
};

TEST(FitsTest, PolynomialsMatchNumpyPolyfit) {
  const auto expected = test::ReadNamedRows("tests/analysis/fits_expected.txt");
  const Series s;
  for (const auto& [window, degree] : std::vector<std::pair<int, int>>{{40, 3}, {10, 2}, {9, 2}, {15, 1}, {40, 0}}) {
    const std::string key = "poly:" + std::to_string(window) + ":" + std::to_string(degree);
    SCOPED_TRACE(key);
    const PolynomialFitResult fit = PolynomialFit(s.t.data(), s.y.data(), kCount, window, degree, false, progress);
    ASSERT_TRUE(fit.message.empty());
    test::ExpectRelativelyClose(fit.values, expected.at(key), 1e-9);
  }
  // Degree 10 needs 11 terms; on times of order 1 it agrees with polyfit.
  std::vector<double> scaled = s.t;
  for (double& v : scaled) v = std::abs(v) >= 1e30 ? v : (v - 50.0) / 10.0;
  const PolynomialFitResult ten = PolynomialFit(scaled.data(), s.y.data(), kCount, kCount, 10, false, progress);
  ASSERT_TRUE(ten.message.empty());
  ASSERT_EQ(ten.wholeSeries.coefficients.size(), 11u);
  test::ExpectRelativelyClose(ten.values, expected.at("poly10"), 1e-6);
}

TEST(FitsTest, MovingWindowPlacementAndCoefficients) {
  // 100 records, window 60: the first window sets 0..30, windows starting at 1..40 set
  // 31..70, the last window of 59 records sets 71..99. A straight line is fitted exactly by
  // every window, so each point keeps its own value; the coefficient list shows the windows.
  std::vector<double> t(100), y(100);
  for (int j = 0; j < 100; ++j) {
    t[j] = j;
    y[j] = 3 + 0.5 * j;
  }
  const PolynomialFitResult fit = PolynomialFit(t.data(), y.data(), 100, 60, 1, true, progress);
  test::ExpectRelativelyClose(fit.values, y, 1e-12);
  ASSERT_EQ(fit.windowCoefficients.size(), 42u);
  EXPECT_NEAR(fit.windowCoefficients[0][0], 3.0, 1e-12);    // origin 0
  EXPECT_NEAR(fit.windowCoefficients[1][0], 3.5, 1e-12);    // origin 1
  EXPECT_NEAR(fit.windowCoefficients[41][0], 23.5, 1e-12);  // records 41..99
}

TEST(FitsTest, RefusalsAndUndefinedWindows) {
  const Series s;
  EXPECT_EQ(PolynomialFit(s.t.data(), s.y.data(), kCount, 10, 11, false, progress).message,
            "Maximum order for the polynomial fit is 10.\nThe order specified was 11. Unable to perform fit.");
  EXPECT_TRUE(PolynomialFit(s.t.data(), s.y.data(), kCount, 10, 11, false, progress).values.empty());
  // A window with no more valid pairs than terms yields 1e99 at the points it sets.
  const std::vector<double> t = {0, 1, 2, 3, 4};
  const std::vector<double> y = {1, 1e99, 2, 1e99, 3};
  EXPECT_EQ(PolynomialFit(t.data(), y.data(), 5, 5, 2, false, progress).values, std::vector<double>(5, 1e99));
  // A point whose time is a fill value, or outside the fitted times, is undefined.
  const std::vector<double> t2 = {0, 1, 1e99, 3, 4};
  const std::vector<double> y2 = {1, 2, 3, 4, 1e99};
  const auto values = PolynomialFit(t2.data(), y2.data(), 5, 5, 1, false, progress).values;
  EXPECT_NEAR(values[1], 2.0, 1e-12);
  EXPECT_EQ(values[2], 1e99);
  EXPECT_EQ(values[4], 1e99);
  // One abscissa only: no unique line, all coefficients and chi-square 0.
  const double same[] = {2, 2, 2}, ys[] = {1, 2, 3};
  const LeastSquaresFit singular = LeastSquaresPolynomial(same, ys, 3, 2);
  EXPECT_EQ(singular.coefficients, std::vector<double>({0.0, 0.0}));
  EXPECT_EQ(singular.chiSquare, 0.0);
  const double xs[] = {0, 1, 2, 3};
  const double line[] = {1, 3, 5, 8};
  const LeastSquaresFit fit = LeastSquaresPolynomial(xs, line, 4, 2);
  EXPECT_NEAR(fit.coefficients[0], 0.8, 1e-14);  // numpy.polyfit: [2.3, 0.8]
  EXPECT_NEAR(fit.coefficients[1], 2.3, 1e-14);
  EXPECT_NEAR(fit.chiSquare, 0.3 / 2, 1e-14);  // squared residuals sum to 0.3 (numpy)
}

// A straight line of `count` records one second apart.
struct Line {
  std::vector<double> t, y;
  explicit Line(int count) {
    for (int j = 0; j < count; ++j) {
      t.push_back(j);
      y.push_back(1 + 2.0 * j);
    }
  }
};

TEST(FitsTest, ProgressCountsEachThousandRecordsThatEnterTheWindows) {
  const Line line(2500);
  for (const int window : {60, 2500}) {  // moving, whole series
    SCOPED_TRACE(window);
    HeadlessProgress shown;
    const PolynomialFitResult fit = PolynomialFit(line.t.data(), line.y.data(), 2500, window, 1, false, shown);
    ASSERT_EQ(fit.values.size(), 2500u);
    EXPECT_EQ(shown.lower(), 0);
    EXPECT_EQ(shown.upper(), 4);  // 2500 / 1000 + 2
    EXPECT_EQ(shown.statuses(),
              (std::vector<std::string>{"Processing point 1000", "Processing point 2000", "Cleaning up..."}));
    EXPECT_EQ(shown.position(), 2);
    EXPECT_EQ(shown.checks(), 2);
  }
}

TEST(FitsTest, CancelOrShortMemoryLeavesNoValues) {
  const Line line(2500);
  HeadlessProgress cancelling;
  cancelling.CancelAtCheck(2);
  const PolynomialFitResult cancelled = PolynomialFit(line.t.data(), line.y.data(), 2500, 60, 1, false, cancelling);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_TRUE(cancelled.values.empty());
  EXPECT_TRUE(cancelled.message.empty());
  EXPECT_EQ(cancelling.statuses().back(), "Processing point 2000");

  struct Case {
    int64_t window;
    int degree;
    size_t limitBytes;  // what the test lets the fit have at once
  };
  // The output (20000 bytes) refused; the whole series' working matrix (2500 x 4 doubles)
  // refused while the output and the pairs fit.
  for (const Case& c : {Case{60, 1, 19999}, Case{2500, 3, 79999}}) {
    SCOPED_TRACE(c.limitBytes);
    SetAllocationLimitForTesting(c.limitBytes);
    NullProgress quiet;
    const PolynomialFitResult fit = PolynomialFit(line.t.data(), line.y.data(), 2500, c.window, c.degree, false, quiet);
    SetAllocationLimitForTesting(0);
    EXPECT_EQ(fit.message, "Unable to allocate sufficient memory to perform polynomial fit");
    EXPECT_TRUE(fit.values.empty());
    EXPECT_FALSE(fit.cancelled);
  }
}

TEST(FitsTest, TaperMatchesNumpyAndRefuses) {
  const auto expected = test::ReadNamedRows("tests/analysis/fits_expected.txt");
  const Series s;
  for (int taper : {5, -5, 20}) {
    SCOPED_TRACE(taper);
    test::ExpectRelativelyClose(TaperFit(s.y.data(), kCount, taper).values,
                                expected.at("taper:" + std::to_string(taper)), 1e-12);
  }
  const KernelResult refused = TaperFit(s.y.data(), kCount, 21);
  EXPECT_TRUE(refused.Refused());
  EXPECT_EQ(refused.message,
            "Taper at ends must be less than half the number of points.\nYou specified a taper of 21 for 40 "
            "points.\nUnable to continue...");
  const KernelResult none = TaperFit(s.y.data(), kCount, 0);
  EXPECT_TRUE(none.Refused());
  EXPECT_TRUE(none.message.empty());
  // Constant ends: a flat line (the slope is not taken through a correlation of 0 / 0).
  const std::vector<double> flat(10, 2.0);
  const auto tapered = TaperFit(flat.data(), 10, 2).values;
  EXPECT_NEAR(tapered[5], 2.0 * 10 / 8, 1e-15);
  EXPECT_EQ(tapered[0], 0.0);
}

}  // namespace
}  // namespace tavlin
