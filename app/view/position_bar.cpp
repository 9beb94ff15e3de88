#include "app/view/position_bar.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavlin {

namespace {

// Truncates toward zero, saturating where the quotient leaves the range of int.
int TruncatedUnits(double value) {
  if (!std::isfinite(value)) return value > 0 ? std::numeric_limits<int>::max() : 0;
  const double limit = static_cast<double>(std::numeric_limits<int>::max());
  return static_cast<int>(std::clamp(std::trunc(value), -limit, limit));
}

}  // namespace

int CPositionBar::PageUnits() const { return step_ > 0 ? TruncatedUnits(span_ / step_) : 0; }

void CPositionBar::MoveThumb(int position) {
  const int last = std::max(0, scroll_.maximum - std::max(scroll_.page, 1) + 1);
  scroll_.position = std::clamp(position, 0, last);
}

// To the nearest unit: a window that starts a little before the data (its range widened to
// a whole step) shows the thumb at the left, and each step of the view moves the thumb.
void CPositionBar::SetPosition(double value) {
  position_ = value;
  if (step_ > 0) MoveThumb(TruncatedUnits(std::round((position_ - start_) / step_)));
}

void CPositionBar::SetRange(double span, double step) {
  span_ = span;
  step_ = step;
  if (!(span > 0) || !(step > 0) || step > span) return;
  if (end_ == start_) {
    scroll_.enabled = false;
    return;
  }
  scroll_.enabled = true;
  scroll_.maximum = std::max(1, TruncatedUnits((end_ - start_) / step));
  scroll_.page = std::max(1, PageUnits());
  scroll_.position = 0;
}

void CPositionBar::SetBounds(double start, double end, double span, double step) {
  start_ = start;
  end_ = end;
  SetPosition(start);
  SetRange(span, step);
}

ScrollRequest CPositionBar::OnScroll(ScrollCode code, int thumb) {
  if (!(step_ > 0)) return {};
  const int position = scroll_.position;
  switch (code) {
    case ScrollCode::LineLeft: MoveThumb(position - 1); return {ScrollRequest::StepBack};
    case ScrollCode::LineRight: MoveThumb(position + 1); return {ScrollRequest::StepForward};
    case ScrollCode::PageLeft: MoveThumb(position - PageUnits()); return {ScrollRequest::PageBack};
    case ScrollCode::PageRight: MoveThumb(position + PageUnits()); return {ScrollRequest::PageForward};
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack: MoveThumb(thumb); return {ScrollRequest::GoTo, thumb * step_ + start_};
    case ScrollCode::Other: break;
  }
  return {};
}

}  // namespace tavlin
