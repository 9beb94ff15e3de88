#pragma once
// The arithmetic of the position bar: a horizontal scroll bar over the document's time
// axis. start..end is the data, span the visible window, step the value of one scroll
// unit. The scroll bar counts units from start; its page is the window in units.
namespace tavlin {

struct ScrollBarState {
  bool enabled = false;
  int maximum = 0;  // the last unit, counting the page (so the thumb stops at maximum - page + 1)
  int page = 0;
  int position = 0;
};

enum class ScrollCode { LineLeft, LineRight, PageLeft, PageRight, ThumbPosition, ThumbTrack, Other };

// What a scroll asks the view to do.
struct ScrollRequest {
  enum Kind { None, StepBack, StepForward, PageBack, PageForward, GoTo } kind = None;
  double time = 0;  // for GoTo
};

class CPositionBar {
 public:
  // Moves the thumb to the unit nearest the value (at the left for values before start).
  void SetPosition(double value);
  // Stores the window and step; a span or step of zero or less, or a step above the span,
  // changes nothing more. Equal start and end disable the bar; otherwise it is enabled at
  // position 0 with the maximum and page of the data in units (each at least 1).
  void SetRange(double span, double step);
  // Stores start and end, moves to start and sets the range.
  void SetBounds(double start, double end, double span, double step);
  // A scroll of the user: the new thumb position is kept and the view's move returned.
  ScrollRequest OnScroll(ScrollCode code, int thumb);

  const ScrollBarState& scroll() const { return scroll_; }
  double start() const { return start_; }
  double end() const { return end_; }
  double span() const { return span_; }
  double step() const { return step_; }
  double position() const { return position_; }

 private:
  int PageUnits() const;
  void MoveThumb(int position);

  double start_ = 0, end_ = 0, span_ = 0, step_ = 0, position_ = 0;
  ScrollBarState scroll_;
};

}  // namespace tavlin
