#include "plot/draw/line_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <random>
#include <vector>

namespace tavlin {
namespace {

// Collects the reduced lines, one vector per line between breaks.
struct Lines {
  std::vector<std::vector<Point>> lines{{}};
  void Add(Point p) { lines.back().push_back(p); }
  void EndLine() {
    if (!lines.back().empty()) lines.emplace_back();
  }
};

struct Extent {
  int low, high;
};
using Columns = std::map<int, Extent>;

void Widen(Columns& columns, Point p) {
  auto [it, inserted] = columns.try_emplace(p.x, Extent{p.y, p.y});
  it->second.low = std::min(it->second.low, p.y);
  it->second.high = std::max(it->second.high, p.y);
}

// For random lines with random gaps: every reduced line holds, in each of its columns,
// exactly the lowest and highest value of the raw points of that column, keeps the
// first and last raw point, and never joins points across a gap.
TEST(LineReduction, KeepsEveryColumnsExtremesAndNeverBridgesAGap) {
  std::mt19937 random(12345);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::vector<Point>> raw{{}};
    Lines reduced;
    ColumnReducer<Lines> reducer(reduced);
    const int count = 1 + static_cast<int>(random() % 3000);
    const int spread = 1 + static_cast<int>(random() % 50);  // points per column on average
    double x = 0;
    for (int i = 0; i < count; ++i) {
      if (random() % 200 == 0) {
        reducer.Break();
        if (!raw.back().empty()) raw.emplace_back();
        continue;
      }
      x += std::uniform_real_distribution<double>(0, 2.0 / spread)(random);
      const Point p{static_cast<int>(x), static_cast<int>(random() % 1000) - 500};
      raw.back().push_back(p);
      reducer.Add(p);
    }
    reducer.Break();
    if (raw.back().empty()) raw.pop_back();
    if (reduced.lines.back().empty()) reduced.lines.pop_back();
    ASSERT_EQ(reduced.lines.size(), raw.size()) << "round " << round;
    for (size_t line = 0; line < raw.size(); ++line) {
      const auto& in = raw[line];
      const auto& out = reduced.lines[line];
      Columns expected, got;
      for (const Point& p : in) Widen(expected, p);
      for (const Point& p : out) Widen(got, p);
      ASSERT_EQ(got.size(), expected.size());
      for (const auto& [column, extent] : expected) {
        EXPECT_EQ(got[column].low, extent.low);
        EXPECT_EQ(got[column].high, extent.high);
      }
      EXPECT_EQ(out.front(), in.front());
      EXPECT_EQ(out.back(), in.back());
      // Columns are visited in drawing order and each column takes at most four points.
      for (size_t i = 1; i < out.size(); ++i) EXPECT_LE(out[i - 1].x, out[i].x);
      for (const auto& [column, extent] : got) {
        EXPECT_LE(std::count_if(out.begin(), out.end(), [&](Point p) { return p.x == column; }), 4);
      }
    }
  }
}

// The block scan of a column against a plain loop, over random stretches holding equal
// extremes, undefined values, NaN and infinities.
TEST(LineReduction, ColumnExtremesMatchAPlainScan) {
  std::mt19937 random(777);
  const double specials[] = {1e99, -1e31, NAN, INFINITY, -INFINITY};
  for (int round = 0; round < 500; ++round) {
    const int64_t n = 1 + static_cast<int64_t>(random() % 400);
    std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
      x[static_cast<size_t>(i)] = static_cast<double>(i);
      y[static_cast<size_t>(i)] = static_cast<double>(random() % 20);  // repeats: the first index counts
    }
    if (round % 3 == 0) {
      double& victim = (round % 2 ? x : y)[random() % static_cast<size_t>(n)];
      victim = specials[random() % std::size(specials)];
    }
    const int64_t a = static_cast<int64_t>(random() % static_cast<uint64_t>(n));
    const int64_t b = a + 1 + static_cast<int64_t>(random() % static_cast<uint64_t>(n - a));
    const ColumnExtremes got = FindColumnExtremes(x.data(), y.data(), a, b);
    bool drawable = true;
    for (int64_t i = a; i < b; ++i) {
      drawable = drawable && std::fabs(x[static_cast<size_t>(i)]) < 1e30 && std::fabs(y[static_cast<size_t>(i)]) < 1e30;
    }
    EXPECT_EQ(got.drawable, drawable) << round;
    if (!drawable) continue;
    const auto low = std::min_element(y.begin() + a, y.begin() + b);
    const auto high = std::max_element(y.begin() + a, y.begin() + b);
    EXPECT_EQ(got.low, *low);
    EXPECT_EQ(got.high, *high);
    EXPECT_EQ(got.lowAt, low - y.begin()) << round;
    EXPECT_EQ(got.highAt, high - y.begin()) << round;
  }
}

TEST(LineReduction, KeepsTheOrderOfLowAndHigh) {
  const struct {
    std::vector<int> ys;
    std::vector<int> kept;
  } cases[] = {
      {{5, 9, 1, 4}, {5, 9, 1, 4}},
      {{5, 1, 9, 4}, {5, 1, 9, 4}},
      {{4, 9, 0, 7, 2}, {4, 9, 0, 2}},
      {{3, 3, 3}, {3}},
      {{2, 8}, {2, 8}},
  };
  for (const auto& c : cases) {
    Lines lines;
    ColumnReducer<Lines> reducer(lines);
    for (const int y : c.ys) reducer.Add({7, y});
    reducer.Break();
    std::vector<int> kept;
    for (const Point& p : lines.lines.front()) kept.push_back(p.y);
    EXPECT_EQ(kept, c.kept);
  }
}

}  // namespace
}  // namespace tavlin
