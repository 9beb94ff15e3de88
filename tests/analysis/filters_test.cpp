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

#include "platform/progress.h"
#include "platform/try_allocate.h"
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
  // A window far longer than the series (the points per period stop at 4e18): the end
  // values, each as many times as the window reaches past its end.
  for (double v : RunningAverage(some, 3, 4'000'000'000'000'000'000).values) EXPECT_NEAR(v, 2.0, 1e-12);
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

// Fill values are weighed like any other: with N = 2 and sigma 1 the mask is 3 points
// (0.24197082671117182, 0.3989424488876037, 0.24197082671117182), and a fill 1e32 among
// ones spreads into its neighbours (worked out by hand, mirrored ends included).
TEST(FiltersTest, GaussianWeighsFillValues) {
  const double values[] = {1, 1, 1e32, 1, 1};
  test::ExpectRelativelyClose(
      GaussianFilter(values, 5, 2, 1).values,
      {0.8828841023099474, 2.419708267111718e+31, 3.9894244888760375e+31, 2.419708267111718e+31, 0.8828841023099474},
      1e-15);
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
      if (!std::isnan(v) && !(std::isfinite(v) && std::abs(v) >= 1e30)) held.push_back(v);  // infinities count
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

// A long series (several blocks, which each start their windows afresh) of values with
// ties, infinities and, in its second half, fill values and NaN scattered and in a run: the
// short windows go through the sorting networks where all their values are valid and
// through the sorted window elsewhere; every point agrees with a sort of its own window.
TEST(FiltersTest, RunningMedianOfShortWindowsAcrossBlocksAgreesWithASortPerWindow) {
  std::mt19937_64 random(11);
  std::vector<double> values(40'000);
  for (size_t j = 0; j < values.size(); ++j) {
    const uint64_t draw = random() % 1000;
    values[j] = draw < 2     ? std::numeric_limits<double>::infinity()
                : draw < 4   ? -std::numeric_limits<double>::infinity()
                : draw < 300 ? static_cast<double>(random() % 7)
                             : std::ldexp(static_cast<double>(random() % 100'000) - 50'000, -7);
    if (j > 20'000 && draw >= 990) values[j] = draw % 2 ? 1e32 : std::nan("");
  }
  std::fill(values.begin() + 30'000, values.begin() + 30'030, -1e99);
  for (int64_t window = 1; window <= 18; ++window) {
    SCOPED_TRACE(window);
    EXPECT_EQ(RunningMedian(values.data(), static_cast<int64_t>(values.size()), window).values,
              MedianBySortingEachWindow(values, window));
  }
}

// The mean of each clamped window by prefix sums in long double over the values that take
// part (all finite here), or 1e99 where none does.
std::vector<double> MeansByPrefixSums(const std::vector<double>& values, int64_t window) {
  const auto count = static_cast<int64_t>(values.size());
  std::vector<long double> sums(values.size() + 1, 0), used(values.size() + 1, 0);
  for (size_t k = 0; k < values.size(); ++k) {
    const bool takes = std::abs(values[k]) < 1e30;
    sums[k + 1] = sums[k] + (takes ? values[k] : 0);
    used[k + 1] = used[k] + (takes ? 1 : 0);
  }
  std::vector<double> out(values.size());
  for (int64_t i = 0; i < count; ++i) {
    const int64_t low = i - window / 2, high = low + window - 1;
    const int64_t before = std::max<int64_t>(0, std::min(high, int64_t{-1}) - low + 1);
    const int64_t after = std::max<int64_t>(0, high - std::max(low, count) + 1);
    const int64_t from = std::clamp<int64_t>(low, 0, count), to = std::clamp<int64_t>(high + 1, 0, count);
    long double sum = sums[to] - sums[from], n = used[to] - used[from];
    if (std::abs(values.front()) < 1e30) sum += before * static_cast<long double>(values.front()), n += before;
    if (std::abs(values.back()) < 1e30) sum += after * static_cast<long double>(values.back()), n += after;
    out[static_cast<size_t>(i)] = n > 0 ? static_cast<double>(sum / n) : 1e99;
  }
  return out;
}

// Values about 1000 over several blocks, the later ones with fill values (which those
// blocks must leave out): each mean agrees with the prefix sums to 1e-13.
TEST(FiltersTest, RunningAverageAcrossBlocksAgreesWithPrefixSums) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> uniform(-20, 20);
  std::vector<double> values(300'000);
  for (double& v : values) v = 1000 + uniform(random);
  for (size_t j = 200'000; j < values.size(); j += 641) values[j] = 1e32;
  std::fill(values.begin() + 250'000, values.begin() + 260'000, -1e99);
  for (const int64_t window : {1, 2, 7, 5'000, 9'999, 400'000}) {
    SCOPED_TRACE(window);
    test::ExpectRelativelyClose(RunningAverage(values.data(), static_cast<int64_t>(values.size()), window).values,
                                MeansByPrefixSums(values, window), 1e-13);
  }
}

// What each filter shows: its text, the range 0 .. 100 from 0, and (but for the Gaussian)
// one step every max(1, count / 100) points: 125 steps for 250 points, 40 for 40.
TEST(FiltersTest, ProgressTextRangeStepsAndCancel) {
  std::vector<double> values(250);
  for (size_t j = 0; j < values.size(); ++j) values[j] = std::sin(0.1 * static_cast<double>(j));
  using Filter = KernelResult (*)(const std::vector<double>&, int64_t, FilterProgress*);
  const struct {
    const char* name;
    Filter filter;
    bool steps;
  } filters[] = {
      {"average",
       [](const std::vector<double>& v, int64_t n, FilterProgress* p) { return RunningAverage(v.data(), n, 9, p); },
       true},
      {"median",
       [](const std::vector<double>& v, int64_t n, FilterProgress* p) { return RunningMedian(v.data(), n, 9, p); },
       true},
      {"gaussian",
       [](const std::vector<double>& v, int64_t n, FilterProgress* p) { return GaussianFilter(v.data(), n, 3, 2, p); },
       false},
  };
  for (const auto& f : filters) {
    for (const int64_t count : {250, 40}) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(count));
      HeadlessProgress window;
      window.SetPos(77);
      FilterProgress progress{&window, "Filtering y..."};
      const KernelResult result = f.filter(values, count, &progress);
      EXPECT_EQ(result.values.size(), static_cast<size_t>(count));
      EXPECT_FALSE(progress.cancelled);
      EXPECT_EQ(window.statuses(), std::vector<std::string>{"Filtering y..."});
      EXPECT_EQ(window.lower(), 0);
      EXPECT_EQ(window.upper(), 100);
      EXPECT_EQ(window.position(), f.steps ? (count == 250 ? 125 : 40) : 0);
      EXPECT_GE(window.checks(), 1);

      HeadlessProgress cancelling;
      cancelling.CancelAtCheck(1);
      FilterProgress cancelled{&cancelling, "Filtering y..."};
      EXPECT_TRUE(f.filter(values, count, &cancelled).values.empty());
      EXPECT_TRUE(cancelled.cancelled);
    }
  }
}

// Memory refused (a cap on what the allocation helper gives) for the result, for the
// median's window (wider than the series) and for the Gaussian's mask (longer than it).
TEST(FiltersTest, MemoryRefusedIsSaid) {
  struct Limit {
    explicit Limit(size_t bytes) { SetAllocationLimitForTesting(bytes); }
    ~Limit() { SetAllocationLimitForTesting(0); }
  };
  const std::vector<double> values(10, 2.0);
  const size_t resultBytes = values.size() * sizeof(double);
  {
    const Limit limit(resultBytes - 1);
    EXPECT_EQ(RunningAverage(values.data(), 10, 3).message, kRunningAverageMemoryMessage);
    EXPECT_EQ(RunningMedian(values.data(), 10, 3).message, kRunningMedianMemoryMessage);
    EXPECT_EQ(GaussianFilter(values.data(), 10, 2, 1).message, kGaussianMaskMessage);
  }
  {
    const Limit limit(resultBytes + 8);
    EXPECT_FALSE(RunningAverage(values.data(), 10, 1000).Refused());
    EXPECT_EQ(RunningMedian(values.data(), 10, 1000).message, kRunningMedianMemoryMessage);
    EXPECT_EQ(RunningMedian(values.data(), 10, 10).values.size(), 10u);
    EXPECT_EQ(GaussianFilter(values.data(), 10, 6, 3).message, kGaussianMaskMessage);  // 19 weights
  }
  EXPECT_EQ(RunningMedian(values.data(), 10, 4'000'000'000'000'000'000).message, kRunningMedianMemoryMessage);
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
