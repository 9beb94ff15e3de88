#pragma once
// Reduces a line of device points to what a raster of that device can show: within each
// run of points that share a device column, only the first, the lowest, the highest and
// the last point (in drawing order) are kept. The stroked picture is unchanged, because
// every segment inside a column is vertical and lies between the lowest and the highest
// point. A break (a gap in the data) ends the run, so no segment is ever made across it.
// See docs/line-reduction.md.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/device_context.h"

namespace tavlin {

// Sink: void Add(Point) for each kept point, void EndLine() at each break.
template <typename Sink>
class ColumnReducer {
 public:
  explicit ColumnReducer(Sink& sink) : sink_(sink) {}

  void Add(Point p) {
    if (count_ > 0 && p.x == x_) {
      // Selects rather than branches: noisy data would mispredict every other point.
      const bool lower = p.y < low_;
      const bool higher = p.y > high_;
      low_ = lower ? p.y : low_;
      lowAt_ = lower ? count_ : lowAt_;
      high_ = higher ? p.y : high_;
      highAt_ = higher ? count_ : highAt_;
      last_ = p.y;
      ++count_;
      return;
    }
    EmitColumn();
    x_ = p.x;
    first_ = low_ = high_ = last_ = p.y;
    lowAt_ = highAt_ = 0;
    count_ = 1;
  }

  // Ends the line: the next point starts a new one.
  void Break() {
    EmitColumn();
    count_ = 0;
    havePrevious_ = false;
    sink_.EndLine();
  }

 private:
  void Emit(int y) {
    const Point p{x_, y};
    if (havePrevious_ && p == previous_) return;
    sink_.Add(p);
    previous_ = p;
    havePrevious_ = true;
  }

  void EmitColumn() {
    if (count_ == 0) return;
    Emit(first_);
    if (lowAt_ <= highAt_) {
      Emit(low_);
      Emit(high_);
    } else {
      Emit(high_);
      Emit(low_);
    }
    Emit(last_);
    count_ = 0;
  }

  Sink& sink_;
  int x_ = 0;
  int first_ = 0, low_ = 0, high_ = 0, last_ = 0;
  size_t lowAt_ = 0, highAt_ = 0, count_ = 0;
  Point previous_;
  bool havePrevious_ = false;
};

// The lowest and highest of y[a, b) with the first index of each, and whether every x
// and y there is drawable (finite, below 1e30 in magnitude). One pass in blocks with
// four independent lanes: a single running minimum is a chain of dependent comparisons
// the processor cannot overlap, and the first index is looked for only in the block that
// first reached the extreme.
struct ColumnExtremes {
  double low = INFINITY, high = -INFINITY;
  int64_t lowAt = 0, highAt = 0;
  bool drawable = true;
};

inline ColumnExtremes FindColumnExtremes(const double* x, const double* y, int64_t a, int64_t b) {
  constexpr int64_t kBlock = 64;
  constexpr int kLanes = 4;
  ColumnExtremes result;
  int64_t lowBlock = a, highBlock = a;
  for (int64_t s = a; s < b; s += kBlock) {
    const int64_t e = std::min(s + kBlock, b);
    std::array<double, kLanes> low, high;
    low.fill(INFINITY);
    high.fill(-INFINITY);
    bool drawable = true;
    int64_t i = s;
    for (; i + kLanes <= e; i += kLanes) {
      for (int k = 0; k < kLanes; ++k) {
        const double v = y[i + k];
        low[k] = v < low[k] ? v : low[k];
        high[k] = v > high[k] ? v : high[k];
        drawable &= (std::fabs(v) < 1e30) & (std::fabs(x[i + k]) < 1e30);
      }
    }
    for (; i < e; ++i) {
      low[0] = y[i] < low[0] ? y[i] : low[0];
      high[0] = y[i] > high[0] ? y[i] : high[0];
      drawable &= (std::fabs(y[i]) < 1e30) & (std::fabs(x[i]) < 1e30);
    }
    result.drawable &= drawable;
    const double blockLow = *std::min_element(low.begin(), low.end());
    const double blockHigh = *std::max_element(high.begin(), high.end());
    if (blockLow < result.low) result.low = blockLow, lowBlock = s;
    if (blockHigh > result.high) result.high = blockHigh, highBlock = s;
  }
  const auto firstIn = [&](int64_t block, double value) {
    return std::find(y + block, y + std::min(block + kBlock, b), value) - y;
  };
  result.lowAt = firstIn(lowBlock, result.low);
  result.highAt = firstIn(highBlock, result.high);
  return result;
}

}  // namespace tavlin
