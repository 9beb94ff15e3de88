#pragma once
// Reduces a line of device points to what a raster of that device can show: within each
// run of points that share a device column, only the first, the lowest, the highest and
// the last point (in drawing order) are kept. The stroked picture is unchanged, because
// every segment inside a column is vertical and lies between the lowest and the highest
// point. A break (a gap in the data) ends the run, so no segment is ever made across it.
// See docs/line-reduction.md.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/device_context.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

  // Hands on the column under way, the line going on: what follows starts a new column.
  void EndColumn() { EmitColumn(); }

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
// and y there is drawable (finite, below 1e30 in magnitude). One pass in blocks: within a
// block several independent lanes keep their own extremes (a single running minimum is a
// chain of dependent comparisons the processor cannot overlap), and the first index is
// looked for only in the block that first reached the extreme.
struct ColumnExtremes {
  double low = INFINITY, high = -INFINITY;
  int64_t lowAt = 0, highAt = 0;
  bool drawable = true;
};

namespace column_detail {

constexpr int64_t kBlock = 64;

struct BlockExtremes {
  double low, high;
  bool drawable;
};

// Scalar lanes: the fallback, and the tail of a block.
inline void ScanScalar(const double* x, const double* y, int64_t i, int64_t e, BlockExtremes& block) {
  for (; i < e; ++i) {
    block.low = y[i] < block.low ? y[i] : block.low;
    block.high = y[i] > block.high ? y[i] : block.high;
    block.drawable &= (std::fabs(y[i]) < 1e30) & (std::fabs(x[i]) < 1e30);
  }
}

inline BlockExtremes ScanBlock(const double* x, const double* y, int64_t s, int64_t e) {
  BlockExtremes block{INFINITY, -INFINITY, true};
  int64_t i = s;
#if defined(__SSE2__)
  // Two vectors of two lanes each. min/max(v, m) keep m when v is NaN; the comparison
  // with the limit is false for NaN, so a NaN still makes the block undrawable.
  __m128d low0 = _mm_set1_pd(INFINITY), low1 = low0;
  __m128d high0 = _mm_set1_pd(-INFINITY), high1 = high0;
  __m128d ok = _mm_cmpeq_pd(low0, low0);
  const __m128d limit = _mm_set1_pd(1e30);
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const auto below = [&](__m128d v) { return _mm_cmplt_pd(_mm_and_pd(v, magnitude), limit); };
  for (; i + 4 <= e; i += 4) {
    const __m128d y0 = _mm_loadu_pd(y + i), y1 = _mm_loadu_pd(y + i + 2);
    low0 = _mm_min_pd(y0, low0);
    low1 = _mm_min_pd(y1, low1);
    high0 = _mm_max_pd(y0, high0);
    high1 = _mm_max_pd(y1, high1);
    const __m128d drawable = _mm_and_pd(_mm_and_pd(below(y0), below(y1)),
                                        _mm_and_pd(below(_mm_loadu_pd(x + i)), below(_mm_loadu_pd(x + i + 2))));
    ok = _mm_and_pd(ok, drawable);
  }
  alignas(16) double lanes[2];
  _mm_store_pd(lanes, _mm_min_pd(low0, low1));
  block.low = std::min(lanes[0], lanes[1]);
  _mm_store_pd(lanes, _mm_max_pd(high0, high1));
  block.high = std::max(lanes[0], lanes[1]);
  block.drawable = _mm_movemask_pd(ok) == 3;
#endif
  ScanScalar(x, y, i, e, block);
  return block;
}

}  // namespace column_detail

inline ColumnExtremes FindColumnExtremes(const double* x, const double* y, int64_t a, int64_t b) {
  using column_detail::kBlock;
  ColumnExtremes result;
  int64_t lowBlock = a, highBlock = a;
  for (int64_t s = a; s < b; s += kBlock) {
    const column_detail::BlockExtremes block = column_detail::ScanBlock(x, y, s, std::min(s + kBlock, b));
    result.drawable &= block.drawable;
    if (block.low < result.low) result.low = block.low, lowBlock = s;
    if (block.high > result.high) result.high = block.high, highBlock = s;
  }
  const auto firstIn = [&](int64_t block, double value) {
    return std::find(y + block, y + std::min(block + kBlock, b), value) - y;
  };
  result.lowAt = firstIn(lowBlock, result.low);
  result.highAt = firstIn(highBlock, result.high);
  return result;
}

}  // namespace tavlin
