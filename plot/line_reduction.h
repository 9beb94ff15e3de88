#pragma once
// Reduces a line of device points to what a raster of that device can show: within each
// run of points that share a device column, only the first, the lowest, the highest and
// the last point (in drawing order) are kept. The stroked picture is unchanged, because
// every segment inside a column is vertical and lies between the lowest and the highest
// point. A break (a gap in the data) ends the run, so no segment is ever made across it.
// See docs/line-reduction.md.
#include <cstddef>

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

}  // namespace tavlin
