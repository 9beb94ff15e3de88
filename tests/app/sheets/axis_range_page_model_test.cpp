/*
 * Tests the model of the axis range page, from loading an axis into fields through checking and
 * reading the typed texts to committing them. Whether an axis shows time or plain values depends
 * on the data type of the panel's traces, and this decides how the limits are written and parsed.
 * The range mode decides which fields are checked and which controls are enabled. Messages go
 * through a scripted prompter, so the tests can count them.
 */
#include "app/sheets/axis_range_page_model.h"

#include <gtest/gtest.h>

#include "platform/prompts.h"
#include "plot/tavlin_panel.h"

namespace tavlin {
namespace {

// 2001-01-05 12:30:05.250 in seconds from 1966-01-01, computed with Python's datetime.
constexpr double kJan5 = 1104928205.25;

struct RangeFixture : testing::Test {
  // Data type 0 makes X a time axis. The trace is needed because the axis kind is kept in the
  // traces and not in the axis.
  RangeFixture() { panel.AddTraceByNames("time", "b", "", "")->DataTypeX = 0; }
  CTavlinPanel panel;
  ScriptedPrompter prompter;
};

TEST_F(RangeFixture, TimeAxisLoadsTimeTextsAndReadsThemBack) {
  panel.XAxis.Min = kJan5;
  panel.XAxis.Max = kJan5 + 60;
  const AxisRangeFields fields = LoadAxisRange(panel, 0, prompter);
  EXPECT_TRUE(fields.isTimeAxis);
  EXPECT_EQ(fields.minText, "2001-Jan-05 12:30:05.250");
  const AxisRange range = ReadFixedRange(fields);
  EXPECT_DOUBLE_EQ(range.min, kJan5);
  EXPECT_DOUBLE_EQ(range.max, kJan5 + 60);
}

TEST_F(RangeFixture, RelativeMaximumCountsFromTheMinimumButExponentsDoNot) {
  AxisRangeFields fields = LoadAxisRange(panel, 0, prompter);
  fields.minText = "2001-Jan-05 12:30:05.250";
  // A leading plus makes the maximum an offset from the minimum: 2 hours add 7200 seconds.
  fields.maxText = "+2 hour";
  EXPECT_DOUBLE_EQ(ReadFixedRange(fields).max, kJan5 + 7200);
  fields.isTimeAxis = false;
  fields.minText = "1";
  // The plus here belongs to the exponent, so the result is 1500 whatever the minimum is. The
  // minimum of 1 would make a wrongly added offset visible.
  fields.maxText = "1.5e+3";
  EXPECT_DOUBLE_EQ(ReadFixedRange(fields).max, 1500);
  fields.maxText = "1.5E+3";
  EXPECT_DOUBLE_EQ(ReadFixedRange(fields).max, 1500);
}

TEST_F(RangeFixture, ValueAxisTextsUseShortFormForSmallMagnitudes) {
  panel.YAxis.Min = 0.0005;
  // Ordinary values are rounded to three decimals, so 12.34567 shows as 12.346. The same rule
  // would turn 0.0005 into a text that loses the value, hence the short form.
  panel.YAxis.Max = 12.34567;
  const AxisRangeFields fields = LoadAxisRange(panel, 1, prompter);
  EXPECT_FALSE(fields.isTimeAxis);
  EXPECT_EQ(fields.minText, "0.0005");
  EXPECT_EQ(fields.maxText, "12.346");
}

TEST_F(RangeFixture, ChecksRefuseReversedRangesAndPassEqualOnes) {
  AxisRangeFields fields;
  fields.isTimeAxis = false;
  struct Case {
    int mode;
    double boundMin, boundMax;
    const char* minText;
    const char* maxText;
    const char* message;
  };
  // Each mode checks only its own pair. Automatic looks at the bounds and ignores the texts 9 and
  // 1, fixed looks at the texts and ignores the bounds 5 and 1, and floating centre accepts both
  // reversed pairs. Equal limits pass.
  const Case cases[] = {
      {kAutoRange, 5, 1, "0", "1", "Autoscale minimum can not be larger than maximum."},
      {kAutoRange, 3, 3, "9", "1", nullptr},
      {kFixedRange, 5, 1, "9", "1", "Fixed minimum can not be larger than maximum."},
      {kFixedRange, 0, 0, "4", "4", nullptr},
      {kFloatingCenter, 5, 1, "9", "1", nullptr},
  };
  for (const Case& c : cases) {
    fields.rangeMode = c.mode;
    fields.boundMin = c.boundMin;
    fields.boundMax = c.boundMax;
    fields.minText = c.minText;
    fields.maxText = c.maxText;
    const auto message = CheckAxisRange(fields);
    EXPECT_EQ(message.value_or(""), c.message ? c.message : "") << c.mode << " " << c.minText;
  }
}

TEST_F(RangeFixture, CommitStoresEveryFieldAndTheAxisKind) {
  AxisRangeFields fields = LoadAxisRange(panel, 1, prompter);
  fields.isTimeAxis = false;
  fields.minText = "-3";
  fields.maxText = "8";
  fields.rangeMode = kFloatingCenter;
  fields.scaling = 1;
  fields.span = 40;
  fields.centerText = "approximate median";
  fields.marginPercent = 12.5;
  fields.boundRange = true;
  fields.boundMin = -1;
  fields.boundMax = 2;
  fields.equalScaling = true;
  CommitAxisRange(fields, panel, 1, prompter);
  const CTavlinAxis& y = panel.YAxis;
  // The axis kind is written to the trace, where 1 stands for plain values.
  EXPECT_EQ(panel.Traces.front()->DataTypeY, 1);
  EXPECT_EQ(panel.EqualScaling, 1);
  EXPECT_DOUBLE_EQ(y.Min, -3);
  EXPECT_DOUBLE_EQ(y.Max, 8);
  EXPECT_EQ(y.Autorange, kFloatingCenter);
  EXPECT_EQ(y.Scaling, 1);
  EXPECT_DOUBLE_EQ(y.RangeWidth, 40);
  EXPECT_EQ(y.CenterOpts, 3);
  // The page shows a percentage while the axis stores a fraction: 12.5 becomes 0.125.
  EXPECT_DOUBLE_EQ(y.RangeMargin, 0.125);
  EXPECT_EQ(y.BoundRange, 1);
  EXPECT_DOUBLE_EQ(y.AutoMin, -1);
  EXPECT_DOUBLE_EQ(y.AutoMax, 2);
  EXPECT_TRUE(prompter.asked().empty());
  // Reloading shows what was stored.
  const AxisRangeFields again = LoadAxisRange(panel, 1, prompter);
  EXPECT_EQ(again.centerText, "approximate median");
  EXPECT_DOUBLE_EQ(again.marginPercent, 12.5);
}

TEST_F(RangeFixture, UnknownCentreTextKeepsTheCodeAndSaysSo) {
  AxisRangeFields fields = LoadAxisRange(panel, 0, prompter);
  fields.centerText = "middle";
  // Set after loading, so the 1 that remains can only be the axis's own code and not one written
  // back from the fields.
  panel.XAxis.CenterOpts = 1;
  CommitAxisRange(fields, panel, 0, prompter);
  EXPECT_EQ(panel.XAxis.CenterOpts, 1);
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "Don't recognize central range option");
}

// Without traces there is nothing to hold the axis kind, so the page loads as a time axis and the
// commit leaves the axis limits alone. Equal scaling belongs to the panel and is stored all the
// same. Load and commit together raise one message.
TEST_F(RangeFixture, PanelWithoutTracesKeepsItsAxisAndIsToldPolitely) {
  CTavlinPanel empty;
  empty.XAxis.Min = 7;
  AxisRangeFields fields = LoadAxisRange(empty, 0, prompter);
  EXPECT_TRUE(fields.isTimeAxis);
  fields.minText = "2001-Jan-05 12:30:05.250";
  fields.equalScaling = true;
  CommitAxisRange(fields, empty, 0, prompter);
  EXPECT_DOUBLE_EQ(empty.XAxis.Min, 7);
  EXPECT_EQ(empty.EqualScaling, 1);
  EXPECT_EQ(prompter.asked().size(), 1u);
}

TEST_F(RangeFixture, SwitchingKindRewritesTextsAndFixesTimeRanges) {
  panel.Traces.front()->DataTypeY = 1;
  panel.YAxis.Min = 0.0005;
  panel.YAxis.Max = kJan5;
  AxisRangeFields fields = LoadAxisRange(panel, 1, prompter);
  // Switching to time rewrites both texts, forces a fixed range with scaling 0, and sets the
  // annotation style directly on the axis without waiting for a commit.
  SwitchAxisKind(fields, true, panel.YAxis);
  EXPECT_EQ(fields.maxText, "2001-Jan-05 12:30:05.250");
  EXPECT_EQ(fields.rangeMode, kFixedRange);
  EXPECT_EQ(fields.scaling, 0);
  EXPECT_EQ(panel.YAxis.AnnotateStyle, kTimeAnnotationStyle);
  EXPECT_FALSE(RangePageEnables(fields).modeAndScaling);
  fields.minText = "0.0005";  // a bare number is a time in seconds
  SwitchAxisKind(fields, false, panel.YAxis);
  // Switching back formats small values in exponent form, unlike loading, which shows the same
  // 0.0005 as "0.0005".
  EXPECT_EQ(fields.minText, "5.000000e-04");
  EXPECT_EQ(fields.maxText, "1104928205.250");
  EXPECT_EQ(panel.YAxis.AnnotateStyle, kValueAnnotationStyle);
  EXPECT_TRUE(RangePageEnables(fields).modeAndScaling);
}

TEST(AxisRangeEnables, FollowTheRangeMode) {
  AxisRangeFields fields;
  fields.isTimeAxis = false;
  fields.rangeMode = kAutoRange;
  AxisRangeEnables e = RangePageEnables(fields);
  EXPECT_TRUE(e.boundCheck && e.margin && !e.boundValues && !e.center && !e.span && !e.fixedRange);
  fields.boundRange = true;
  EXPECT_TRUE(RangePageEnables(fields).boundValues);
  // boundRange is still set from the step before, so the bound values must go off because of the
  // mode alone.
  fields.rangeMode = kFloatingCenter;
  e = RangePageEnables(fields);
  EXPECT_TRUE(e.center && e.span && !e.boundCheck && !e.boundValues && !e.margin && !e.fixedRange);
  fields.rangeMode = kFixedRange;
  e = RangePageEnables(fields);
  EXPECT_TRUE(e.fixedRange && !e.center && !e.span && !e.boundCheck && !e.margin);
}

}  // namespace
}  // namespace tavlin
