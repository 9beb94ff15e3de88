// Statistics, mean removal, sliding correlation and hodogram quantities against numpy
// (tests/analysis/oracles/statistics_oracle.py, committed as statistics_expected.txt).
#include "analysis/statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analysis/kernel_progress.h"
#include "platform/progress.h"
#include "tests/analysis/expected_values.h"

namespace tavlin {
namespace {

constexpr int kCount = 120;

struct Series {
  std::vector<double> a = std::vector<double>(kCount), b = std::vector<double>(kCount);
  Series() {
    for (int j = 0; j < kCount; ++j) {
      a[j] = std::sin(0.21 * j) * 4 + 0.5 * std::cos(1.3 * j) + 7;
      b[j] = std::sin(0.21 * (j - 9)) * 2 - 0.4 * std::sin(0.77 * j);
    }
    a[15] = 1e99;
    b[50] = -1e32;
  }
};

TEST(StatisticsTest, SummaryMatchesNumpyAndNoDataIsSaid) {
  const auto expected = test::ReadNamedRows("tests/analysis/statistics_expected.txt").at("stats");
  const Series s;
  const auto stats = ComputeStatistics(s.a.data(), kCount);
  ASSERT_TRUE(stats.has_value());
  EXPECT_EQ(stats->count, static_cast<int64_t>(expected[0]));
  EXPECT_NEAR(stats->mean, expected[1], 1e-13);
  EXPECT_NEAR(stats->standardDeviation, expected[2], 1e-13);
  EXPECT_NEAR(stats->minimum, expected[3], 1e-14);
  EXPECT_NEAR(stats->maximum, expected[4], 1e-14);
  const double fills[] = {1e99, -1e30, 1e32};
  EXPECT_FALSE(ComputeStatistics(fills, 3).has_value());
  EXPECT_FALSE(ComputeStatistics(fills, 0).has_value());
}

TEST(StatisticsTest, SubtractMean) {
  std::vector<double> values = {1, 2, 3};
  EXPECT_TRUE(SubtractMean(values.data(), 3));
  EXPECT_EQ(values, std::vector<double>({-1, 0, 1}));
  std::vector<double> withFill = {1, 1e32, 3, std::numeric_limits<double>::infinity()};
  EXPECT_TRUE(SubtractMean(withFill.data(), 4));
  EXPECT_EQ(withFill, std::vector<double>({-1, 1e32, 1, std::numeric_limits<double>::infinity()}));
  std::vector<double> none = {1e99, 1e99};
  EXPECT_FALSE(SubtractMean(none.data(), 2));
  EXPECT_EQ(none, std::vector<double>({1e99, 1e99}));
}

TEST(StatisticsTest, SlidingCorrelationMatchesNumpyCorrcoef) {
  const auto expected = test::ReadNamedRows("tests/analysis/statistics_expected.txt");
  const Series s;
  struct Case {
    int first, length, step;
    double upper, lower;
    const char* source;
    const char* other;
    const char* key;
  };
  const Case cases[] = {
      {30, 20, 1, 0.9, -0.9, "a", "b", "correlation:30:20:1:0.9:-0.9:a:b"},
      {30, 20, 3, 0.5, -0.5, "a", "a", "correlation:30:20:3:0.5:-0.5:a:a"},
      {0, 11, 1, -2, 2, "b", "a", "correlation:0:11:1:-2:2:b:a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const auto& source = std::string(c.source) == "a" ? s.a : s.b;
    const auto& other = std::string(c.other) == "a" ? s.a : s.b;
    const auto out = SlidingCorrelation(source.data(), kCount, c.first, c.length, other.data(), kCount,
                                        CorrelationSettings{c.step, c.upper, c.lower});
    test::ExpectRelativelyClose(out, expected.at(c.key), 1e-12);
  }
  // Auto-correlation: r = 1 at the shift equal to the segment's start, stored at f + half.
  const auto self = SlidingCorrelation(s.b.data(), kCount, 60, 10, s.b.data(), kCount, CorrelationSettings{});
  EXPECT_EQ(self[65], 1.0);
  // A step of 0 does not hang; a segment past the data gives zeros.
  EXPECT_EQ(SlidingCorrelation(s.b.data(), kCount, 60, 10, s.b.data(), kCount, {0, 0.9, -0.9})[65], 1.0);
  EXPECT_EQ(SlidingCorrelation(s.b.data(), kCount, 115, 10, s.b.data(), kCount, {}), std::vector<double>(kCount));
  // No spread: no coefficient, not 0 / 0.
  const double flat[] = {2, 2, 2, 2}, ramp[] = {1, 2, 3, 4};
  EXPECT_FALSE(Pearson(flat, ramp, 4).has_value());
  EXPECT_FALSE(Pearson(ramp, ramp, 1).has_value());
}

// What the sliding correlation writes at shift k by the one-pass Pearson coefficient of that
// shift alone: r where a threshold keeps it, 1e99 where the shift has no coefficient.
double DirectValue(const std::vector<double>& source, int64_t first, int64_t length, const std::vector<double>& other,
                   int64_t shift, const CorrelationSettings& settings) {
  const std::optional<double> r = Pearson(source.data() + first, other.data() + shift, length);
  if (!r) return 1e99;
  return *r >= settings.upper || *r <= settings.lower ? *r : 0.0;
}

// Every shift against the one-pass coefficient of that shift alone, on random series with
// fill values (in the segment and in the series, with a run as long as the segment that
// leaves shifts without pairs), an offset far from 0, a slow trend and a stretch of equal
// values (no spread): one block of transforms, many blocks shared among the threads, a long
// segment in chunks summed over on the threads, and a segment short enough to go shift by
// shift, all to 1e-12; and a series whose spread is a
// millionth of its level, with a jump to a far level, to 1e-9: there the one-pass sums of a
// shift are themselves only good to a few 1e-10 (against sums in extended precision). Thresholds
// that keep every coefficient (0 / 0), the usual ones and none.
TEST(StatisticsTest, SlidingCorrelationEqualsThePearsonCoefficientOfEveryShift) {
  struct Case {
    int64_t count, first, length;
    double level, wiggle, flat, tolerance;
  };
  const Case cases[] = {{3000, 700, 250, 500, 1, 500.25, 1e-12},
                        {40000, 700, 250, 500, 1, 500.25, 1e-12},
                        {30000, 500, 27000, 500, 1, 500.25, 1e-12},
                        {3000, 700, 12, 500, 1, 500.25, 1e-12},
                        {6000, 1000, 400, 3e4, 3e-2, 7.25, 1e-9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " records, segment " << c.length << ", level " << c.level);
    std::mt19937_64 random(40);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> source(static_cast<size_t>(c.count)), other(source.size());
    for (int64_t j = 0; j < c.count; ++j) {
      const auto at = static_cast<size_t>(j);
      other[at] = c.level + c.wiggle * (0.01 * j + std::sin(0.05 * j) * 3 + noise(random));
      source[at] = j % 97 == 3 ? 1e32 : other[at] * 2 - 40 + c.wiggle * noise(random);
      if (random() % 50 == 0) other[at] = -1e99;
    }
    std::fill(other.begin() + 1800, other.begin() + 2100, 1e32);
    std::fill(other.begin() + 2400, other.begin() + 2400 + std::min<int64_t>(c.length, 400) + 40, c.flat);
    for (const CorrelationSettings settings :
         {CorrelationSettings{1, 0, 0}, CorrelationSettings{1, 0.9, -0.9}, CorrelationSettings{7, 2, -2}}) {
      SCOPED_TRACE(testing::Message() << "step " << settings.step << ", thresholds " << settings.upper << " / "
                                      << settings.lower);
      const auto out = SlidingCorrelation(source.data(), c.count, c.first, c.length, other.data(), c.count, settings);
      ASSERT_EQ(out.size(), source.size());
      int64_t undefined = 0, written = 0;
      for (int64_t k = 0; k < c.count; ++k) {
        const int64_t shift = k - c.length / 2;
        const auto at = static_cast<size_t>(k);
        if (shift < 0 || shift >= c.count - c.length || shift % settings.step != 0) {
          ASSERT_EQ(out[at], 0.0) << k;
          continue;
        }
        const double expected = DirectValue(source, c.first, c.length, other, shift, settings);
        if (expected == 1e99 || expected == 0) {
          ASSERT_EQ(out[at], expected) << k;
        } else {
          ASSERT_NEAR(out[at], expected, c.tolerance) << k;
        }
        undefined += expected == 1e99;
        written += expected != 1e99 && expected != 0;
      }
      if (c.length <= 400) {  // the run of fill values is longer than the segment
        EXPECT_GT(undefined, 0);
      }
      if (settings.upper <= settings.lower) {
        EXPECT_GT(written, (c.count - c.length) / 2);
      }
    }
  }
}

// The Pearson coefficient of shift k in long double, from the pairs' means (two passes);
// std::nullopt without two pairs or without spread.
std::optional<double> LongDoublePearson(const double* x, const double* y, int64_t count) {
  long double n = 0, sumX = 0, sumY = 0;
  const auto usable = [&](int64_t i) { return std::abs(x[i]) < 1e30 && std::abs(y[i]) < 1e30; };
  for (int64_t i = 0; i < count; ++i) {
    if (usable(i)) n += 1, sumX += x[i], sumY += y[i];
  }
  if (n < 2) return std::nullopt;
  const long double meanX = sumX / n, meanY = sumY / n;
  long double sxx = 0, syy = 0, sxy = 0;
  for (int64_t i = 0; i < count; ++i) {
    if (!usable(i)) continue;
    const long double dx = x[i] - meanX, dy = y[i] - meanY;
    sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
  }
  if (!(sxx > 0) || !(syy > 0)) return std::nullopt;
  return static_cast<double>(sxy / std::sqrt(sxx * syy));
}

// Series whose values span a far wider range than any shift's spread: one value of 1e6 three
// records before the end, one every tenth of the series, the last 40 records on a level 1e6
// higher, three placeholder values of 9999999 near the end (a fill value nobody declared),
// and one value of 1e6 in the segment. Every shift's coefficient stays within 1e-11 of its
// sums in long double, and few shifts need their own sums: such values near a shift do not
// make the rounding of the shifts far from them look large. With a segment in chunks (one
// block of shifts) and with many short blocks.
TEST(StatisticsTest, SlidingCorrelationOfASeriesWithFarValuesIsExactFromItsTransforms) {
  enum class Far { kSpike, kSpikes, kJump, kPlaceholders, kSegmentSpike };
  struct Case {
    const char* name;
    Far far;
    int64_t count, first, length;
  };
  const Case cases[] = {
      {"spike", Far::kSpike, 6000, 500, 5000},
      {"spike, short segment", Far::kSpike, 40000, 700, 250},
      {"spike every tenth", Far::kSpikes, 6000, 500, 5000},
      {"spike every tenth, short segment", Far::kSpikes, 40000, 700, 250},
      {"level jump", Far::kJump, 6000, 500, 5000},
      {"placeholders", Far::kPlaceholders, 6000, 500, 5000},
      {"spike in the segment", Far::kSegmentSpike, 6000, 500, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937_64 random(57);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> source(static_cast<size_t>(c.count)), other(source.size());
    for (int64_t j = 0; j < c.count; ++j) {
      const auto at = static_cast<size_t>(j);
      other[at] = 500 + 0.01 * j + std::sin(0.05 * j) * 3 + noise(random);
      source[at] = j % 97 == 3 ? 1e32 : other[at] * 2 - 40 + noise(random);
      if (random() % 50 == 0) other[at] = -1e99;
    }
    const auto end = static_cast<size_t>(c.count);
    switch (c.far) {
      case Far::kSpike: other[end - 4] = 1e6; break;
      case Far::kSpikes:
        for (size_t j = end / 10 - 1; j < end; j += end / 10) other[j] = 1e6;
        break;
      case Far::kJump:
        for (size_t j = end - 40; j < end; ++j) other[j] += std::abs(other[j]) < 1e30 ? 1e6 : 0;
        break;
      case Far::kPlaceholders: other[end - 10] = other[end - 20] = other[end - 30] = 9999999; break;
      case Far::kSegmentSpike: source[static_cast<size_t>(c.first + c.length - 4)] = 1e6; break;
    }
    CorrelationCounts counts;
    const auto out = SlidingCorrelation(source.data(), c.count, c.first, c.length, other.data(), c.count,
                                        CorrelationSettings{1, 0, 0}, nullptr, &counts);
    ASSERT_EQ(out.size(), source.size());
    const int64_t shifts = c.count - c.length;
    for (int64_t shift = 0; shift < shifts; ++shift) {
      const std::optional<double> r = LongDoublePearson(source.data() + c.first, other.data() + shift, c.length);
      const double written = out[static_cast<size_t>(shift + c.length / 2)];
      if (!r) {
        ASSERT_EQ(written, 1e99) << shift;
      } else {
        ASSERT_NEAR(written, *r, 1e-11) << shift;
      }
    }
    EXPECT_EQ(counts.shifts, shifts);
    EXPECT_LE(counts.ownSums, shifts / 100);
  }
}

// The bar follows the shifts and Cancel stops the run, which then gives no values.
TEST(StatisticsTest, SlidingCorrelationReportsToItsProgressWindowAndStopsOnCancel) {
  const int64_t count = 50000, length = 300;
  std::vector<double> x(static_cast<size_t>(count));
  for (int64_t j = 0; j < count; ++j) x[static_cast<size_t>(j)] = std::sin(0.01 * j) + std::cos(0.37 * j);
  HeadlessProgress window;
  KernelProgress progress{&window, "Correlating"};
  const auto done = SlidingCorrelation(x.data(), count, 100, length, x.data(), count, {1, 0.9, -0.9}, &progress);
  EXPECT_EQ(done.size(), x.size());
  EXPECT_FALSE(progress.cancelled);
  EXPECT_EQ(window.statuses(), std::vector<std::string>{"Correlating"});
  EXPECT_EQ(window.position(), 100);
  EXPECT_GT(window.checks(), 1);

  HeadlessProgress cancelling;
  cancelling.CancelAtCheck(1);
  KernelProgress stopped{&cancelling, "Correlating"};
  EXPECT_TRUE(SlidingCorrelation(x.data(), count, 100, length, x.data(), count, {1, 0.9, -0.9}, &stopped).empty());
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_EQ(cancelling.checks(), 1);
}

TEST(StatisticsTest, HodogramQuantities) {
  const auto expected = test::ReadNamedRows("tests/analysis/statistics_expected.txt");
  std::vector<double> x(kCount), y(kCount);
  for (int j = 0; j < kCount; ++j) {
    x[j] = std::cos(0.1 * j) * (1 + 0.01 * j);
    y[j] = std::sin(0.1 * j) * 2;
  }
  const HodogramQuantities h = Hodogram(x.data(), y.data(), kCount);
  test::ExpectRelativelyClose(h.area, expected.at("area"), 1e-12);
  test::ExpectRelativelyClose(h.magnitude, expected.at("magnitude"), 1e-15);
  // (1, 0) then (0, 1): Area = [-pi/2, -pi/2].
  const double px[] = {1, 0}, py[] = {0, 1};
  const HodogramQuantities two = Hodogram(px, py, 2);
  EXPECT_NEAR(two.area[0], -std::numbers::pi / 2, 1e-15);
  EXPECT_EQ(two.area[1], two.area[0]);
  const double one_x[] = {3}, one_y[] = {4};
  const HodogramQuantities one = Hodogram(one_x, one_y, 1);
  EXPECT_EQ(one.area, std::vector<double>{0.0});
  EXPECT_EQ(one.magnitude, std::vector<double>{5.0});
  // A fill value between (1, 0) and (0, 1) is undefined and does not spoil the later area.
  const double gx[] = {1, 1e99, 0, 0}, gy[] = {0, 0, 1, 1};
  const HodogramQuantities gap = Hodogram(gx, gy, 4);
  EXPECT_EQ(gap.area, (std::vector<double>{0.0, 1e99, 0.0, 0.0}));
  EXPECT_EQ(gap.magnitude, (std::vector<double>{1.0, 1e99, 1.0, 1.0}));
}

}  // namespace
}  // namespace tavlin
