/*
 * Turns times into whole units of a scroll bar and scroll codes into requests: SetBounds derives
 * the thumb from the data's span and the window, and OnScroll reads that state, so before any
 * bounds are set it returns an empty request.
 */
#include "app/view/position_bar.h"

#include <algorithm>
#include <cmath>

namespace tavlin {

int CPositionBar::UnitOf(double time) const {
  const double unit = std::round((time - start_) / (end_ - start_) * kUnits);
  // A NaN would pass through the clamp and has no defined cast to int, so it becomes 0 first.
  return static_cast<int>(std::clamp(std::isnan(unit) ? 0.0 : unit, 0.0, static_cast<double>(kUnits)));
}

void CPositionBar::SetBounds(double start, double end, double windowStart, double windowEnd) {
  start_ = start;
  end_ = end;
  windowStart_ = windowStart;
  windowEnd_ = windowEnd;
  scroll_ = ScrollBarState();
  if (!(end > start) || !std::isfinite(end - start)) return;
  scroll_.enabled = true;
  scroll_.maximum = kUnits;
  // The data in view; a window beside the data shows the thumb at that end, at its least.
  const int first = UnitOf(windowStart);
  const int last = UnitOf(windowEnd);
  scroll_.page = std::max(1, last - first);
  // With data 0..100 and a window 100..120 both ends fall on unit 10000: page becomes 1 and
  // position 9999, which keeps the thumb on the bar.
  scroll_.position = std::min(first, kUnits - scroll_.page);
}

ScrollRequest CPositionBar::OnScroll(ScrollCode code, int thumb) const {
  if (!scroll_.enabled) return {};
  switch (code) {
    case ScrollCode::LineLeft: return {ScrollRequest::StepBack};
    case ScrollCode::LineRight: return {ScrollRequest::StepForward};
    case ScrollCode::PageLeft: return {ScrollRequest::PageBack};
    case ScrollCode::PageRight: return {ScrollRequest::PageForward};
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack: {
      const int unit = std::clamp(thumb, 0, scroll_.maximum);
      return {ScrollRequest::GoTo, start_ + (end_ - start_) * unit / kUnits};
    }
    case ScrollCode::Other: break;
  }
  return {};
}

}  // namespace tavlin
