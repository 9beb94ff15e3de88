// The position bar's arithmetic: the thumb covers the part of the data's span in view, the
// whole bar when all of it is; what each scroll asks of the view.
#include "app/view/position_bar.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

TEST(PositionBar, ThumbCoversTheDataInView) {
  constexpr int kAll = CPositionBar::kUnits;
  const struct {
    const char* what;
    double start, end, windowStart, windowEnd;
    bool enabled;
    int position, page;  // units of kUnits over the data
  } cases[] = {
      {"a window at the start", 0, 10, 0, 3, true, 0, 3000},
      {"in the middle", 0, 10, 4, 7, true, 4000, 3000},
      {"the data shorter than the window", 0, 10, -2, 12, true, 0, kAll},
      {"the data exactly the window", 0, 10, 0, 10, true, 0, kAll},
      {"a window from before the data", 0, 10, -5, 3, true, 0, 3000},
      {"a window past the data's end", 0, 10, 8, 15, true, 8000, 2000},
      {"beyond the end: the least thumb there", 0, 10, 12, 20, true, kAll - 1, 1},
      {"before the start", 0, 10, -20, -12, true, 0, 1},
      // 17 h of 1-min magnetometer data (02:33:30 to 19:33:30) in a window of 18 h 42 min
      // from 02:00: all of it is in view.
      {"all the data in a longer window", 9210, 70410, 7200, 7200 + 67320, true, 0, kAll},
      {"a third of a day", 0, 86400, 28800, 57600, true, 3333, 3334},
      {"a span without extent", 5, 5, 0, 10, false, 0, 0},
      {"no data", 0, -1, 0, 10, false, 0, 0},
  };
  for (const auto& c : cases) {
    CPositionBar bar;
    bar.SetBounds(c.start, c.end, c.windowStart, c.windowEnd);
    EXPECT_EQ(bar.scroll().enabled, c.enabled) << c.what;
    EXPECT_EQ(bar.scroll().maximum, c.enabled ? kAll : 0) << c.what;
    EXPECT_EQ(bar.scroll().position, c.position) << c.what;
    EXPECT_EQ(bar.scroll().page, c.page) << c.what;
    EXPECT_EQ(bar.position(), c.windowStart) << c.what;
  }
}

TEST(PositionBar, ScrollsAskTheViewAndTheThumbWaitsForIt) {
  CPositionBar bar;
  bar.SetBounds(1000, 2000, 1100, 1400);
  const struct {
    ScrollCode code;
    int thumb;
    ScrollRequest::Kind kind;
    double time;
  } steps[] = {
      {ScrollCode::PageRight, 0, ScrollRequest::PageForward, 0},
      {ScrollCode::LineRight, 0, ScrollRequest::StepForward, 0},
      {ScrollCode::PageLeft, 0, ScrollRequest::PageBack, 0},
      {ScrollCode::LineLeft, 0, ScrollRequest::StepBack, 0},
      {ScrollCode::Other, 0, ScrollRequest::None, 0},
      {ScrollCode::ThumbTrack, 2500, ScrollRequest::GoTo, 1250},
      {ScrollCode::ThumbPosition, 7000, ScrollRequest::GoTo, 1700},
      {ScrollCode::ThumbTrack, 20000, ScrollRequest::GoTo, 2000},  // kept on the bar
  };
  for (const auto& s : steps) {
    const ScrollRequest request = bar.OnScroll(s.code, s.thumb);
    EXPECT_EQ(request.kind, s.kind);
    if (s.kind == ScrollRequest::GoTo) {
      EXPECT_DOUBLE_EQ(request.time, s.time);
    }
    EXPECT_EQ(bar.scroll().position, 1000);  // until the view sets the bounds again
  }
}

TEST(PositionBar, WithoutDataNothingDividesOrMoves) {
  CPositionBar bar;
  for (ScrollCode code : {ScrollCode::LineRight, ScrollCode::PageRight, ScrollCode::ThumbTrack}) {
    EXPECT_EQ(bar.OnScroll(code, 5).kind, ScrollRequest::None);
  }
  bar.SetBounds(42, 42, 0, 100);
  EXPECT_EQ(bar.OnScroll(ScrollCode::ThumbTrack, 5).kind, ScrollRequest::None);
  EXPECT_EQ(bar.scroll().position, 0);
}

}  // namespace
}  // namespace tavlin
