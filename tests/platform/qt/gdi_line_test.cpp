// Pixels of one-pixel lines. The expected pixels were computed with a separate
// step-by-step Bresenham walk with GDI's tie bias (Python), not with the closed form
// that the walker uses.
#include "platform/qt/gdi_line.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace tavlin {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

// Pixels are kept in the order visited, so a comparison also checks direction. The default bounds
// reach 100 either way, well beyond the small cases' coordinates, so nothing is cut off there.
Pixels Walk(Point from, Point to, Rect bounds = {-100, -100, 100, 100}) {
  Pixels pixels;
  WalkGdiLine(from, to, bounds, [&](int x, int y, std::int64_t) { pixels.emplace_back(x, y); });
  return pixels;
}

TEST(WalkGdiLine, LightsThePixelsOfGdisWalkWithoutTheEnd) {
  struct Case {
    Point from, to;
    Pixels expected;
  };
  // Halfway ties go to the smaller coordinate in both directions. From (0,0) to (4,2) the line
  // passes x = 1 at y = 0.5 and lights (1,0); the reverse walk lights (1,0) too. Equal end points
  // give no pixel, since the end is left out.
  const std::vector<Case> cases{
      {{0, 0}, {8, 3}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 3}}},
      {{8, 3}, {0, 0}, {{8, 3}, {7, 3}, {6, 2}, {5, 2}, {4, 1}, {3, 1}, {2, 1}, {1, 0}}},
      {{0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {{4, 2}, {0, 0}, {{4, 2}, {3, 1}, {2, 1}, {1, 0}}},
      {{0, 0}, {2, 4}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {{2, 4}, {0, 0}, {{2, 4}, {1, 3}, {1, 2}, {0, 1}}},
      {{0, 4}, {6, 1}, {{0, 4}, {1, 3}, {2, 3}, {3, 2}, {4, 2}, {5, 1}}},
      {{6, 1}, {0, 4}, {{6, 1}, {5, 1}, {4, 2}, {3, 2}, {2, 3}, {1, 3}}},
      {{3, 3}, {3, 3}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Walk(c.from, c.to), c.expected) << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
  }
}

TEST(WalkGdiLine, ALineAndItsReverseCoverTheSamePixels) {
  for (int x1 = -5; x1 <= 5; ++x1) {
    for (int y1 = -5; y1 <= 5; ++y1) {
      for (int x2 = -5; x2 <= 5; ++x2) {
        for (int y2 = -5; y2 <= 5; ++y2) {
          const Pixels forward = Walk({x1, y1}, {x2, y2});
          const Pixels backward = Walk({x2, y2}, {x1, y1});
          std::set<std::pair<int, int>> a(forward.begin(), forward.end());
          std::set<std::pair<int, int>> b(backward.begin(), backward.end());
          // Each walk omits its own end, which is where the other starts. Adding both ends makes
          // the sets comparable, also for a line of length zero, where both walks are empty.
          a.emplace(x2, y2);
          b.emplace(x1, y1);
          ASSERT_EQ(a, b) << x1 << "," << y1 << " to " << x2 << "," << y2;
        }
      }
    }
  }
}

TEST(WalkGdiLine, VisitsOnlyTheStepsInsideTheBoundsOfAHugeLine) {
  std::vector<std::int64_t> steps;
  int minY = 1000, maxY = -1000;
  // The x difference is 4,000,000,000, more than a 32-bit int holds, so the step index and the
  // total must be 64-bit.
  const std::int64_t total = WalkGdiLine({-2'000'000'000, -1'000'000'000}, {2'000'000'000, 1'000'000'000},
                                         Rect{0, 0, 10, 10}, [&](int x, int y, std::int64_t k) {
                                           EXPECT_TRUE(x >= 0 && x < 10) << x;
                                           minY = std::min(minY, y);
                                           maxY = std::max(maxY, y);
                                           steps.push_back(k);
                                         });
  // The total counts the steps of the whole line, not just the ten visited ones.
  EXPECT_EQ(total, 4'000'000'000);
  ASSERT_EQ(steps.size(), 10u);
  EXPECT_EQ(steps.front(), 2'000'000'000);  // the dash phase counts from the real start
  // Slope one half through the origin: y stays within 0..5 over x in 0..9.
  EXPECT_GE(minY, 0);
  // At x = 9 the exact height is 4.5, so 5 is the most that rounding can give.
  EXPECT_LE(maxY, 5);
}

}  // namespace
}  // namespace tavlin
