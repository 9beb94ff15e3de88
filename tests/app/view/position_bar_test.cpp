// The position bar's arithmetic: ranges in scroll units, the guards against a missing or
// zero step, and what each scroll asks of the view.
#include "app/view/position_bar.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

TEST(PositionBar, RangeInUnits) {
  const struct {
    double start, end, span, step;
    bool enabled;
    int maximum, page;
  } cases[] = {
      {0, 10, 3, 1, true, 10, 3},            // ten units of data, a window of three
      {100, 100.5, 0.2, 0.25, false, 0, 0},  // step above the span: left as it was
      {5, 5, 2, 1, false, 0, 0},             // no extent: disabled
      {0, 0.5, 1, 1, true, 1, 1},            // less than a unit: still one of each
      {0, 10, 0, 1, false, 0, 0},            // no window yet
      {0, 10, 3, 0, false, 0, 0},            // no step yet
      {0, 10, 3, -1, false, 0, 0},
      {0, 1e300, 1e-300, 1e-300, true, 2147483647, 1},
  };
  for (const auto& c : cases) {
    CPositionBar bar;
    bar.SetBounds(c.start, c.end, c.span, c.step);
    EXPECT_EQ(bar.scroll().enabled, c.enabled) << c.end << " " << c.step;
    EXPECT_EQ(bar.scroll().maximum, c.maximum) << c.end << " " << c.step;
    EXPECT_EQ(bar.scroll().page, c.page) << c.end << " " << c.step;
    EXPECT_EQ(bar.position(), c.start);
  }
}

TEST(PositionBar, ScrollsMoveTheThumbAndAskTheView) {
  CPositionBar bar;
  bar.SetBounds(0, 10, 3, 1);
  const struct {
    ScrollCode code;
    int thumb;
    ScrollRequest::Kind kind;
    int position;
  } steps[] = {
      {ScrollCode::PageRight, 0, ScrollRequest::PageForward, 3},
      {ScrollCode::LineRight, 0, ScrollRequest::StepForward, 4},
      {ScrollCode::PageRight, 0, ScrollRequest::PageForward, 7},
      {ScrollCode::PageRight, 0, ScrollRequest::PageForward, 8},  // the thumb stops at the last page
      {ScrollCode::LineLeft, 0, ScrollRequest::StepBack, 7},
      {ScrollCode::PageLeft, 0, ScrollRequest::PageBack, 4},
      {ScrollCode::Other, 0, ScrollRequest::None, 4},
      {ScrollCode::ThumbTrack, 2, ScrollRequest::GoTo, 2},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(bar.OnScroll(s.code, s.thumb).kind, s.kind);
    EXPECT_EQ(bar.scroll().position, s.position);
  }
  CPositionBar shifted;
  shifted.SetBounds(1000, 2000, 100, 10);
  const ScrollRequest go = shifted.OnScroll(ScrollCode::ThumbPosition, 25);
  EXPECT_EQ(go.kind, ScrollRequest::GoTo);
  EXPECT_DOUBLE_EQ(go.time, 1250);
  shifted.SetPosition(1503);
  EXPECT_EQ(shifted.scroll().position, 50);
}

// The thumb follows the window: at the left while the window starts at or a little before
// the data, one unit on for each step of the window, at the right at the data's end.
TEST(PositionBar, ThumbFollowsTheWindow) {
  CPositionBar bar;
  bar.SetBounds(1000, 2000, 300, 100);  // ten units of data, a page of three
  const struct {
    double windowStart;
    int thumb;
  } cases[] = {{975, 0}, {1000, 0}, {1075, 1}, {1175, 2}, {1475, 5}, {1700, 7}, {1800, 8}};
  for (const auto& c : cases) {
    bar.SetPosition(c.windowStart);
    EXPECT_EQ(bar.scroll().position, c.thumb) << c.windowStart;
    const ScrollRequest back = bar.OnScroll(ScrollCode::ThumbPosition, bar.scroll().position);
    EXPECT_NEAR(back.time, c.windowStart, 50) << c.windowStart;  // the thumb leads back to the window
  }
}

TEST(PositionBar, WithoutAStepNothingDividesOrMoves) {
  CPositionBar bar;
  bar.SetPosition(42);  // before any range
  EXPECT_EQ(bar.scroll().position, 0);
  for (ScrollCode code : {ScrollCode::LineRight, ScrollCode::PageRight, ScrollCode::ThumbTrack}) {
    EXPECT_EQ(bar.OnScroll(code, 5).kind, ScrollRequest::None);
    EXPECT_EQ(bar.scroll().position, 0);
  }
}

}  // namespace
}  // namespace tavlin
