#include "app/view/time_navigation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/app/view/view_test_document.h"

namespace tavlin {
namespace {

using test::BuildSeries;
using test::kMarch2008;
using test::PageDocument;
using test::SeriesShape;

struct NavigationFixture : ::testing::Test {
  PageDocument doc;
  TimeNavigator nav{doc};

  void SetUp() override { BuildSeries(doc, SeriesShape{}); }
  CTavlinPanel& Panel(int i) { return *doc.page.Panels[static_cast<size_t>(i)]; }
  double Start(int i) { return Panel(i).XAxis.Min - kMarch2008; }
};

TEST_F(NavigationFixture, PageAdvancesBySpanLessTheOverlap) {
  ASSERT_EQ(Panel(0).XAxis.ScrollStep, 600);
  doc.page.Options.PanelShift = 1;
  EXPECT_TRUE(nav.StepPageForward());
  EXPECT_EQ(Start(0), 3000);
  EXPECT_EQ(Start(1), 3000);
  EXPECT_EQ(Panel(0).XAxis.Max - Panel(0).XAxis.Min, 3600);
  EXPECT_EQ(doc.modified, 1);
  EXPECT_TRUE(nav.StepPageBack());
  EXPECT_EQ(Start(0), 0);
  // The traces' record windows follow the window (1 s records from the start).
  nav.StepPageForward();
  EXPECT_EQ(Panel(0).Traces[0]->FirstPoint, 3000);
  EXPECT_EQ(Panel(0).Traces[0]->LastPoint, 6600);
}

TEST_F(NavigationFixture, ZeroOrNegativePageStepDoesNotMove) {
  for (const int shift : {6, 7, 100}) {  // 3600 - shift x 600 <= 0
    doc.page.Options.PanelShift = shift;
    EXPECT_FALSE(nav.StepPageForward()) << shift;
    EXPECT_FALSE(nav.StepPageBack()) << shift;
    EXPECT_EQ(Start(0), 0) << shift;
  }
  EXPECT_EQ(doc.modified, 0);
}

TEST_F(NavigationFixture, NextPageAtTheDataEndChangesNothing) {
  doc.page.Options.PanelShift = 0;
  int steps = 0;
  while (nav.StepPageForward()) ASSERT_LT(++steps, 20);
  // The window moves while the last record (35999 s) lies beyond its end: 9 h to 10 h is the last.
  EXPECT_EQ(steps, 9);
  const double end = Start(0);
  EXPECT_FALSE(nav.StepPageForward());
  EXPECT_EQ(Start(0), end);
}

TEST_F(NavigationFixture, SheetStepsPageUpPages) {
  doc.page.Options.PageUp = 4;
  EXPECT_TRUE(nav.StepSheet(+1));
  EXPECT_EQ(Start(0), 4 * 3600);
}

TEST_F(NavigationFixture, ScrollUsesTheLargeStepWithCtrl) {
  EXPECT_TRUE(nav.ScrollBy(+1, false));
  EXPECT_EQ(Start(0), 600);
  EXPECT_TRUE(nav.ScrollBy(+1, true));
  EXPECT_EQ(Start(0), 600 + 3600);
  EXPECT_TRUE(nav.ScrollBy(-1, false));
  EXPECT_EQ(Start(0), 3600);
}

TEST_F(NavigationFixture, JumpMovesEveryPanelByTheSameDistance) {
  Panel(1).XAxis.Min += 60;
  Panel(1).XAxis.Max += 60;
  EXPECT_TRUE(nav.JumpTo(kMarch2008 + 7200));
  EXPECT_EQ(Start(0), 7200);
  EXPECT_EQ(Start(1), 7260);
}

// A jump to a time inside the data lands there from any window, also from one that ends or
// starts past the data's end, which no scroll moves further that way; a jump to a time
// outside the data moves a window only as far as a scroll would go: towards data beyond it.
TEST(Navigation, JumpIntoTheDataLandsFromAnyWindow) {
  constexpr double kHour = 3600;
  struct Case {
    double window;        // where the window starts, hours from the data's start (data: 0 to 10 h)
    double target;        // the time typed
    double landed;        // where the window starts after the jump
    int64_t firstRecord;  // the traces' first record then (1 s records)
  };
  const Case cases[] = {
      {9.5, 9.75, 9.75, 35100},                         // the window ends past the data's end: forward into the data
      {6, 9.5, 9.5, 34200},     {14, 3, 3, 10800},      // starts past the data's end
      {-3, 0.5, 0.5, 1800},                             // ends before the data's start
      {-0.5, 0.25, 0.25, 900},  {2, 12, 12, 35999},     // outside the data: as far as a scroll goes
      {2, -1, -1, 0},           {9.5, 12, 9.5, 34200},  // no data beyond the window that way: no move
      {11, 14, 11, 35999},      {-2, -3, -2, 0},
  };
  for (const Case& c : cases) {
    PageDocument doc;
    BuildSeries(doc, SeriesShape{});
    for (const auto& panel : doc.page.Panels) {
      ASSERT_TRUE(MovePanelWindow(*panel, c.window * kHour, doc.data, doc.prompts));
    }
    TimeNavigator nav{doc};
    EXPECT_EQ(nav.JumpTo(kMarch2008 + c.target * kHour), c.landed != c.window) << c.window << " to " << c.target;
    for (const auto& panel : doc.page.Panels) {
      EXPECT_EQ(panel->XAxis.Min, kMarch2008 + c.landed * kHour) << c.window << " to " << c.target;
      EXPECT_EQ(panel->XAxis.Max - panel->XAxis.Min, kHour);
      EXPECT_EQ(panel->Traces.front()->FirstPoint, c.firstRecord) << c.window << " to " << c.target;
    }
    EXPECT_EQ(doc.modified, c.landed != c.window ? 1 : 0);
  }
}

TEST_F(NavigationFixture, VerticalRangeFollowsTheTrackingMode) {
  nav.ChangeVerticalRange(+1, false, 0, &Panel(0));
  EXPECT_EQ(Panel(0).RangeShift, 0);
  nav.ChangeVerticalRange(+1, false, 1, &Panel(1));
  EXPECT_EQ(Panel(0).RangeShift, 0);
  EXPECT_EQ(Panel(1).RangeShift, doc.page.Options.RangeShiftInc);
  nav.ChangeVerticalRange(-1, true, 2, nullptr);  // Decrease with Shift: one more shift step
  EXPECT_EQ(Panel(0).PanelShift, 1);
  EXPECT_EQ(Panel(1).PanelShift, 1);
}

TEST_F(NavigationFixture, ExpandAndReduceMoveTheMaximumByAScrollStep) {
  EXPECT_TRUE(nav.AdjustWindow(+1));
  EXPECT_EQ(Panel(0).XAxis.Max - Panel(0).XAxis.Min, 4200);
  EXPECT_TRUE(nav.AdjustWindow(-1));
  EXPECT_EQ(Panel(0).XAxis.Max - Panel(0).XAxis.Min, 3600);
}

// Data from 0 to 1 h and from 8 h to 9 h: the windows between show nothing.
struct GapFixture : ::testing::Test {
  PageDocument doc;
  void SetUp() override {
    SeriesShape shape;
    shape.panels = 1;
    shape.records = 7200;
    BuildSeries(doc, shape);
    double* t = doc.data.FindField("time")->Values();
    for (int i = 3600; i < 7200; ++i) t[i] = kMarch2008 + 8 * 3600 + (i - 3600);
  }
  double Start() { return doc.page.Panels[0]->XAxis.Min - kMarch2008; }
};

TEST_F(GapFixture, NextPageSkipsBlankWindows) {
  TimeNavigator nav(doc);
  doc.page.Options.SkipBlankPages = 1;
  EXPECT_TRUE(nav.StepPageForward());
  EXPECT_EQ(Start(), 7 * 3600);  // 7 h to 8 h shows the record at 8 h
  EXPECT_TRUE(nav.StepPageBack());
  EXPECT_EQ(Start(), 0);
}

TEST_F(GapFixture, WithoutSkippingBlankWindowsAreShown) {
  TimeNavigator nav(doc);
  doc.page.Options.SkipBlankPages = 0;
  EXPECT_TRUE(nav.StepPageForward());
  EXPECT_EQ(Start(), 3600);
}

TEST_F(GapFixture, SkippingEndsWhenTheDataEnds) {
  // The last window holding data is 8 h to 9 h; nothing lies beyond it, so stepping stops.
  doc.page.Options.SkipBlankPages = 1;
  TimeNavigator nav(doc);
  int steps = 0;
  while (nav.StepPageForward()) ASSERT_LT(++steps, 20);
  EXPECT_EQ(Start(), 8 * 3600);
}

TEST_F(NavigationFixture, PageCopyStepsWithoutTouchingTheDocument) {
  doc.page.Options.PanelShift = 1;
  PageCopy copy(doc.page, doc.data, doc.prompts);
  EXPECT_TRUE(copy.StepForward());
  EXPECT_TRUE(copy.StepForward());
  EXPECT_EQ(copy.Page().Panels[0]->XAxis.Min - kMarch2008, 6000);
  EXPECT_EQ(Start(0), 0);
  EXPECT_EQ(Panel(0).Traces[0]->FirstPoint, 0);
  EXPECT_EQ(doc.modified, 0);
  EXPECT_TRUE(doc.prompts.asked().empty());
}

TEST_F(NavigationFixture, PageCopyAlignsWithItsOwnPanelsAndKeepsTheirTitles) {
  Panel(1).AlignPanel = &Panel(0);
  Panel(1).Title = "Solar wind";
  PageCopy copy(doc.page, doc.data, doc.prompts);
  EXPECT_EQ(copy.Page().Panels[1]->AlignPanel, copy.Page().Panels[0].get());
  EXPECT_EQ(copy.Page().Panels[1]->Title, "Solar wind");  // printed and exported pages show it
}

// The bar spans the data and shows the window in view: every panel's, and on a sheet of 2
// or 4 pages the later pages' too, as far as they step (not past the data's end). The
// overlap of pages changes nothing of what is in view.
TEST(Navigation, PositionBarSpansTheDataAndTheWindowInView) {
  constexpr double kHour = 3600;
  const struct {
    const char* what;
    double window;  // hours
    int pagesPerView;
    double later;       // the second panel's window starts later by (hours)
    double start, end;  // the window in view, hours from the data's start (data: 0 to 10 h)
  } cases[] = {
      {"one page", 1, 1, 0, 0, 1},
      {"panels apart", 1, 1, 0.5, 0, 1.5},
      {"data shorter than the window", 12, 1, 0, 0, 12},
      {"two pages", 1, 2, 0, 0, 1.5},  // pages step by the window less a 30 min overlap
      {"four pages", 1, 4, 0, 0, 2.5},
      {"four pages of 4 h: the third reaches the data's end", 4, 4, 0, 0, 11},
  };
  for (const auto& c : cases) {
    PageDocument doc;
    SeriesShape shape;
    shape.window = c.window * kHour;
    shape.majorStep = 1800;
    BuildSeries(doc, shape);
    doc.page.Options.PanelShift = 1;
    doc.page.Options.PageUp = c.pagesPerView;
    MovePanelWindow(*doc.page.Panels[1], c.later * kHour, doc.data, doc.prompts);
    const PositionBarState bar = PositionBarFor(doc.page, doc.data);
    EXPECT_EQ(bar.rangeStart, kMarch2008) << c.what;
    EXPECT_EQ(bar.rangeEnd, kMarch2008 + 35999) << c.what;
    EXPECT_EQ(bar.position, kMarch2008 + c.start * kHour) << c.what;
    EXPECT_EQ(bar.windowEnd, kMarch2008 + c.end * kHour) << c.what;
  }
}

// A data set can hold more records than the variable that times its traces (a CDF whose
// quality flags run all day beside a magnetometer of fewer records): those records' times
// are undefined and are not the data's end.
TEST_F(NavigationFixture, UndefinedTimesAfterTheLastRecordAreNotTheDataEnd) {
  double* times = doc.data.GetFieldValues("time");
  for (int64_t i = 30000; i < 36000; ++i) times[i] = i % 2 ? 1e99 : std::nan("");
  doc.page.Options.PanelShift = 0;
  const PositionBarState bar = PositionBarFor(doc.page, doc.data);
  EXPECT_EQ(bar.rangeStart, kMarch2008);
  EXPECT_EQ(bar.rangeEnd, kMarch2008 + 29999);
  int steps = 0;
  while (nav.StepPageForward()) ASSERT_LT(++steps, 20);
  EXPECT_EQ(steps, 8);  // 8 h to 9 h holds the last timed record (29999 s)
}

}  // namespace
}  // namespace tavlin
