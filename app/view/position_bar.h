#pragma once
// The arithmetic of the position bar: a horizontal scroll bar over the data's time span,
// start..end, whose thumb covers the part of that span in view (the window, cut to the
// data): the whole bar when all the data is in view, never more than is there. The bar
// counts kUnits units over the data's span.
namespace tavlin {

struct ScrollBarState {
  bool enabled = false;
  int maximum = 0;   // the units over the data's span
  int page = 0;      // the units of the data in view: the thumb's length (at least 1)
  int position = 0;  // the unit where the data in view starts: the thumb's left end
};

enum class ScrollCode { LineLeft, LineRight, PageLeft, PageRight, ThumbPosition, ThumbTrack, Other };

// What a scroll asks the view to do.
struct ScrollRequest {
  enum Kind { None, StepBack, StepForward, PageBack, PageForward, GoTo } kind = None;
  double time = 0;  // for GoTo
};

class CPositionBar {
 public:
  static constexpr int kUnits = 10000;

  // The data's span and the window in view. A span without extent disables the bar.
  void SetBounds(double start, double end, double windowStart, double windowEnd);
  // What a scroll of the user asks the view; the thumb stays until the view has moved and
  // sets the bounds again (it may not move at all).
  ScrollRequest OnScroll(ScrollCode code, int thumb) const;

  const ScrollBarState& scroll() const { return scroll_; }
  double start() const { return start_; }
  double end() const { return end_; }
  // Where the window in view starts (also before or after the data).
  double position() const { return windowStart_; }
  double windowEnd() const { return windowEnd_; }

 private:
  // The unit of a time, counted from the data's start and kept on the bar.
  int UnitOf(double time) const;

  double start_ = 0, end_ = 0, windowStart_ = 0, windowEnd_ = 0;
  ScrollBarState scroll_;
};

}  // namespace tavlin
