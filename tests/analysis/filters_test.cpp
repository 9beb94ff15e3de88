// Running average, Gaussian and running median filters and the derivative against numpy
// (tests/analysis/oracles/filters_oracle.py, committed as filters_expected.txt), and the
// refusals and fill rules.
#include "analysis/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "tests/analysis/expected_values.h"

namespace tavlin {
namespace {

constexpr int kCount = 200;

std::vector<double> Series() {
  std::vector<double> x(kCount);
  for (int j = 0; j < kCount; ++j) {
    x[j] = 10 * std::sin(0.3 * j) + ((j * 7919) % 101) / 50.0 + (j % 37 == 5 ? 40.0 : 0.0);
    if ((j >= 17 && j < 20) || (j >= 60 && j < 76) || j == 120) x[j] = 1e99;
  }
  return x;
}

std::vector<double> CleanSeries() {
  std::vector<double> x = Series();
  for (double& v : x) v = std::abs(v) >= 1e30 ? 3.0 : v;
  return x;
}

struct Expected {
  std::string kind, parameter;
  std::vector<double> values;
};

std::vector<Expected> ReadExpected() {
  std::ifstream file(test::SourcePath("tests/analysis/filters_expected.txt"));
  std::vector<Expected> all;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    Expected e;
    in >> e.kind >> e.parameter;
    for (double v; in >> v;) e.values.push_back(v);
    all.push_back(e);
  }
  return all;
}

TEST(FiltersTest, MatchNumpy) {
  const auto expected = ReadExpected();
  ASSERT_EQ(expected.size(), 17u);
  const std::vector<double> x = Series();
  const std::vector<double> clean = CleanSeries();
  std::vector<double> t(kCount);
  for (int j = 0; j < kCount; ++j) t[j] = 100.0 + 0.5 * j + 0.01 * (j % 3);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.kind + " " + e.parameter);
    if (e.kind == "boxcar") {
      test::ExpectRelativelyClose(RunningAverage(x.data(), kCount, std::stoi(e.parameter)).values, e.values, 1e-13);
    } else if (e.kind == "median") {
      test::ExpectRelativelyClose(RunningMedian(x.data(), kCount, std::stoi(e.parameter)).values, e.values, 1e-15);
    } else if (e.kind == "gauss") {
      const auto colon = e.parameter.find(':');
      const KernelResult result = GaussianFilter(clean.data(), kCount, std::stoi(e.parameter.substr(0, colon)),
                                                 std::stod(e.parameter.substr(colon + 1)));
      test::ExpectRelativelyClose(result.values, e.values, 1e-13);
    } else {
      test::ExpectRelativelyClose(Derivative(t.data(), clean.data(), kCount), e.values, 1e-12);
    }
  }
}

TEST(FiltersTest, PointsPerPeriodAndItsRefusals) {
  const double steady[] = {0, 1, 2, 3};
  EXPECT_EQ(PointsPerPeriod(steady, 4, 0.1).points, 10);
  EXPECT_EQ(PointsPerPeriod(steady, 4, 2.0).message, "Resolution too low, please pick a different frequency.");
  const double flat[] = {5, 5, 6};
  const double backwards[] = {5, 4};
  const double nan[] = {std::numeric_limits<double>::quiet_NaN(), 4};
  for (const auto& [times, count] :
       std::vector<std::pair<const double*, int>>{{steady, 1}, {steady, 0}, {flat, 3}, {backwards, 2}, {nan, 2}}) {
    const PointsPerPeriodResult result = PointsPerPeriod(times, count, 0.1);
    EXPECT_EQ(result.points, 0);
    EXPECT_EQ(result.message, kTimeStepMessage);
  }
}

TEST(FiltersTest, RunningAverageFillAndNonFiniteRules) {
  const double inf = std::numeric_limits<double>::infinity();
  // A window of only fills gives 1e99; a window below 1 gives 1e99 everywhere.
  const double fills[] = {1e99, -1e32, 1e99};
  EXPECT_EQ(RunningAverage(fills, 3, 2).values, std::vector<double>(3, 1e99));
  const double some[] = {1, 2, 3};
  EXPECT_EQ(RunningAverage(some, 3, 0).values, std::vector<double>(3, 1e99));
  // Non-finite values take part and leave no trace once out of the window.
  const double spikes[] = {1, inf, 1, 1, 1, 1, 1};
  const auto out = RunningAverage(spikes, 7, 3).values;
  EXPECT_EQ(out[0], inf);
  EXPECT_EQ(out[2], inf);
  EXPECT_EQ(out[3], 1.0);
  EXPECT_EQ(out[6], 1.0);
  const double mixed[] = {inf, -inf, 2, 2, 2};
  const auto both = RunningAverage(mixed, 5, 2).values;
  EXPECT_TRUE(std::isnan(both[1]));
  EXPECT_EQ(both[3], 2.0);
  // High pass by running average of a constant series is zero.
  const std::vector<double> constant(50, 4.25);
  for (double v : RunningAverage(constant.data(), 50, 7).values) EXPECT_EQ(4.25 - v, 0.0);
}

// Every output equals its weighted sum taken alone, term by term in mask order (the same
// bits), at the mirrored ends, inside, and where the ends meet.
TEST(FiltersTest, GaussianOutputsAreTheirOwnSumsAtEveryPoint) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> uniform(-3, 3);
  for (const auto& [count, points] : {std::pair<int64_t, int64_t>{1003, 10}, {40, 12}, {9, 2}}) {
    SCOPED_TRACE(count);
    std::vector<double> values(static_cast<size_t>(count));
    for (double& v : values) v = uniform(random);
    const auto out = GaussianFilter(values.data(), count, points, 3).values;
    const int64_t mask = (points * 3) | 1, half = (mask - 1) / 2;
    ASSERT_EQ(out.size(), values.size());
    for (int64_t i = 0; i < count; ++i) {
      double sum = 0;
      for (int64_t j = 0; j < mask; ++j) {
        int64_t k = i + j - half;
        if (k < 0) k = -k - 1;
        if (k > count - 1) k = 2 * count - k - 1;
        const double z = static_cast<double>(j - half) / 3;
        const double w = std::exp(-0.5 * z * z) / (std::sqrt(6.28318) * 3);
        sum += (w < 1e-13 ? 0.0 : w) * values[static_cast<size_t>(k)];
      }
      EXPECT_EQ(out[static_cast<size_t>(i)], sum) << i;
    }
  }
}

TEST(FiltersTest, GaussianMaskRules) {
  const std::vector<double> values(20, 1.0);
  // N = 10, sigma 3: 31 points (+-5 sigma), half width 15; the unnormalised weights sum
  // to 1 but for the 6.28318 constant.
  const KernelResult wide = GaussianFilter(values.data(), 20, 10, 3);
  ASSERT_FALSE(wide.Refused());
  EXPECT_NEAR(wide.values[10], 1.0, 1e-6);
  // Half width at or above the count is refused (it would read past the far end).
  EXPECT_EQ(GaussianFilter(values.data(), 15, 10, 3).message, "Gaussian mask too large!");
  EXPECT_TRUE(GaussianFilter(values.data(), 20, 100, 3).Refused());
  EXPECT_FALSE(GaussianFilter(values.data(), 16, 10, 3).Refused());
  EXPECT_TRUE(GaussianFilter(values.data(), 20, 10, 0).Refused());
  EXPECT_TRUE(GaussianFilter(values.data(), 20, 4'000'000'000'000'000'000, 3).Refused());
}

TEST(FiltersTest, RunningMedianTakesValidValuesOnly) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first value is a fill: the first window holds only the valid ones.
  const double values[] = {1e99, 5, 1, nan, 3, 1e32, 2};
  const auto out = RunningMedian(values, 7, 3).values;
  EXPECT_EQ(out[0], 5.0);  // {fill, fill, 5}
  EXPECT_EQ(out[1], 3.0);  // {fill, 5, 1}
  EXPECT_EQ(out[2], 3.0);  // {5, 1, NaN}
  EXPECT_EQ(out[3], 2.0);  // {1, NaN, 3}
  EXPECT_EQ(out[5], 2.5);  // {3, fill, 2}
  EXPECT_EQ(out[6], 2.0);  // {fill, 2, 2}
  const double allFill[] = {1e99, 1e99};
  EXPECT_EQ(RunningMedian(allFill, 2, 3).values, std::vector<double>(2, 1e99));
  EXPECT_EQ(RunningMedian(values, 7, 0).values, std::vector<double>(7, 1e99));
}

// The median of each clamped window's valid values, sorted afresh at every point.
std::vector<double> MedianBySortingEachWindow(const std::vector<double>& values, int64_t window) {
  const auto count = static_cast<int64_t>(values.size());
  std::vector<double> out(values.size(), 1e99);
  for (int64_t i = 0; i < count; ++i) {
    std::vector<double> held;
    for (int64_t l = 0; l < window; ++l) {
      const double v = values[static_cast<size_t>(std::clamp<int64_t>(i - window / 2 + l, 0, count - 1))];
      if (std::abs(v) < 1e30 && !std::isnan(v)) held.push_back(v);
    }
    if (held.empty()) continue;
    std::sort(held.begin(), held.end());
    const size_t n = held.size();
    out[static_cast<size_t>(i)] = n % 2 ? held[n / 2] : 0.5 * (held[n / 2 - 1] + held[n / 2]);
  }
  return out;
}

// Random values (some repeated exactly, some negative) with fill values, NaN and runs of
// fills longer than the smaller windows, at windows from 1 to past the series.
TEST(FiltersTest, RunningMedianAgreesWithASortPerWindowOnRandomDataWithFills) {
  std::mt19937_64 random(40);
  std::uniform_real_distribution<double> uniform(-50, 50);
  std::vector<double> values(1500);
  for (size_t j = 0; j < values.size(); ++j) {
    const uint64_t draw = random() % 100;
    values[j] = draw < 5    ? 1e32
                : draw < 7  ? -1e99
                : draw < 8  ? std::nan("")
                : draw < 30 ? std::round(uniform(random))
                            : uniform(random);
  }
  std::fill(values.begin() + 400, values.begin() + 460, 1e32);
  values.front() = 1e99;
  for (const int64_t window : {1, 2, 3, 10, 11, 64, 129, 601, 4000}) {
    SCOPED_TRACE(window);
    EXPECT_EQ(RunningMedian(values.data(), static_cast<int64_t>(values.size()), window).values,
              MedianBySortingEachWindow(values, window));
  }
}

TEST(FiltersTest, DerivativeEdgeCases) {
  const double t[] = {0, 1, 1, 3};
  const double y[] = {2, 4, 5, 5};
  const auto out = Derivative(t, y, 4);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 2.0);
  EXPECT_EQ(out[2], std::numeric_limits<double>::infinity());  // equal times: nothing stops it
  EXPECT_EQ(out[3], 0.0);
  EXPECT_EQ(Derivative(t, y, 1), std::vector<double>{0.0});
}

}  // namespace
}  // namespace tavlin
